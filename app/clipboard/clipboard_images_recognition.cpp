// Text recognition of copied images through orbly-text-recognizer (a program of its own, so
// that the recogniser's libraries are never mapped into the app); declared in
// clipboard_images.h.
#include "app/clipboard/clipboard_images.h"

#include "kit/foundation/log_categories.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace orbly {

namespace {

// orbly-text-recognizer's exit status for bytes that are no image.
constexpr int kHelperNoImage = 3;

}  // namespace

std::optional<QString> runTextRecognizer(const QString& helper, const QByteArray& bytes) {
    QProcess process;
    process.setProgram(helper);
    process.start();
    if (!process.waitForStarted(-1)) {
        qCWarning(lcClipboard).noquote() << "Text recognition: the helper did not start:" << process.errorString();
        return std::nullopt;
    }
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Bytes that are no image are an ordinary outcome; anything else is the helper's fault.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != kHelperNoImage) {
            qCWarning(lcClipboard).noquote()
                << "Text recognition failed:"
                << (process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit status %1").arg(process.exitCode())
                                                                 : process.errorString())
                << QString::fromUtf8(process.readAllStandardError()).trimmed();
        }
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString installedTextRecognizerPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/orbly/orbly-text-recognizer"));
}

std::optional<QString> recognizeImageText(const QByteArray& bytes) {
    return runTextRecognizer(installedTextRecognizerPath(), bytes);
}

}  // namespace orbly
