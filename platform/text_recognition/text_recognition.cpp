#include "platform/text_recognition/text_recognition.h"

#include "kit/foundation/log_categories.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace orbly::platform {

namespace {

// orbly-text-recognizer's exit status for input that is no picture: an ordinary outcome.
constexpr int kHelperNoImage = 3;

QStringList helperArguments(const TextRecognitionOptions& options) {
    return options.level == TextRecognitionOptions::Level::accurate ? QStringList{QStringLiteral("--accurate")}
                                                                    : QStringList{};
}

std::optional<QString> finish(QProcess& process, const TextRecognitionOptions& options) {
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != kHelperNoImage) {
            qCWarning(lcPlatform).noquote()
                << "Text recognition failed:"
                << (process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(process.exitCode())
                                                                 : process.errorString())
                << QString::fromUtf8(process.readAllStandardError()).trimmed();
        }
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    return options.level == TextRecognitionOptions::Level::fast ? text.trimmed() : text;
}

bool start(QProcess& process) {
    // One OpenMP thread in all: tesseract asks for teams of four by name in places, which
    // the helper's own setting cannot lower, and on a busy machine those teams spin for
    // seconds over a small picture. The limit is read as the helper's OpenMP starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(-1)) {
        qCWarning(lcPlatform).noquote() << "Text recognition: the helper did not start:" << process.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString installedTextRecognizerPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/orbly/orbly-text-recognizer"));
}

std::optional<QString> recognizeImageBytes(const QByteArray& bytes, const TextRecognitionOptions& options,
                                           const QString& helper) {
    QProcess process;
    process.setProgram(helper);
    process.setArguments(helperArguments(options));
    if (!start(process)) {
        return std::nullopt;
    }
    process.write(bytes);
    process.closeWriteChannel();
    return finish(process, options);
}

std::optional<QString> recognizeImageFile(const QString& path, const TextRecognitionOptions& options,
                                          const QString& helper) {
    QProcess process;
    process.setProgram(helper);
    // "--" so that a file whose name starts with a dash is never taken for an option.
    process.setArguments(helperArguments(options) << QStringLiteral("--") << path);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!start(process)) {
        return std::nullopt;
    }
    return finish(process, options);
}

}  // namespace orbly::platform
