#pragma once

// Tests against a real sound server: waiting with the event loop turning, pactl, and the
// record streams this process has open.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace orbly::testing {

// Real servers: generous bounds, never a fixed wait.
inline bool waitTurning(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// pactl's standard output; empty when it did not answer.
inline QString pactlOutput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The record streams of this process, as `pactl list source-outputs` shows them.
inline int ownRecordStreams() {
    const QString pid = QString::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString& block : pactlOutput({QStringLiteral("list"), QStringLiteral("source-outputs")})
                                    .split(QStringLiteral("Source Output #"), Qt::SkipEmptyParts)) {
        if (block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid))) {
            ++count;
        }
    }
    return count;
}

}  // namespace orbly::testing
