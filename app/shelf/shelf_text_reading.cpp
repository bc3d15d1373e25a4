/*
 * Locates the helper program, runs it on one picture and turns its standard output into text.
 */
#include "app/shelf/shelf_text_reading.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace orbly::ShelfTextReading {

QString installedHelperPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/orbly/orbly-shelf-text-reader"));
}

// Blocks the calling thread until the helper ends, as neither wait has a limit. A normal exit with
// no output gives an empty string, which differs from the none of a failure.
std::optional<QString> recognizeFileText(const QString& picture, const QString& helper) {
    QProcess process;
    process.setProgram(helper);
    process.setArguments({picture});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        return std::nullopt;
    }
    process.waitForFinished(-1);
    // An engine error gives no text.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace orbly::ShelfTextReading
