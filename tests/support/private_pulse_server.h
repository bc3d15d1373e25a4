#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orbly::testing {

// A PulseAudio daemon of the test's own: no configuration of the machine's, its runtime
// folder (socket included) and home in a temporary folder, anonymous clients, and only
// the modules given ("module-null-source"). Clients reach it by $PULSE_RUNTIME_PATH =
// runtimePath(), which a caller may choose (a restarted daemon at the old place).
// Stopped when dropped, and when the thread that started it ends (a test that crashed).
class PrivatePulseServer {
public:
    // Nothing when the daemon does not come up within 30 s; `failure` then gets its output.
    static std::unique_ptr<PrivatePulseServer> start(const QStringList& modules, QString* failure = nullptr,
                                                     const QString& runtimePath = {});
    ~PrivatePulseServer();

    QString runtimePath() const { return runtime_; }

private:
    PrivatePulseServer() = default;
    QTemporaryDir folder_;
    QString runtime_;
    QProcess process_;
};

}  // namespace orbly::testing
