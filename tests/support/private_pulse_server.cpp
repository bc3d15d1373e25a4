/*
 * Starts a PulseAudio daemon for one test, with its home and settings in a temporary folder, and
 * hands it over only once its socket accepts a connection. The start prepares the folders and
 * environment, launches the daemon with the requested modules, then polls the socket. The server
 * object owns the process from the beginning, so giving up at any point destroys it and stops
 * whatever was started.
 */
#include "tests/support/private_pulse_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>

namespace orbly::testing {

std::unique_ptr<PrivatePulseServer> PrivatePulseServer::start(const QStringList& modules, QString* failure,
                                                              const QString& runtimePath) {
    std::unique_ptr<PrivatePulseServer> server(new PrivatePulseServer);
    if (!server->folder_.isValid()) {
        // This is the one null result that leaves failure untouched.
        return nullptr;
    }
    // A caller's runtimePath fixes where the socket appears: /tmp/x gives /tmp/x/native.
    server->runtime_ = runtimePath.isEmpty() ? server->folder_.filePath(QStringLiteral("runtime")) : runtimePath;
    const QString runtime = server->runtime_;
    const QString home = server->folder_.filePath(QStringLiteral("home"));
    QDir().mkpath(runtime);
    QDir().mkpath(home);
    // mkpath leaves the mode to the umask; this narrows the folder to its owner, also when the
    // caller supplied it.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), server->folder_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // Without these two the daemon does not find the desktop session the tests may be running in.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    server->process_.setProcessEnvironment(environment);
    server->process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes or is killed (a timeout) never runs the destructor: the daemon
    // goes with the thread that started it all the same.
    server->process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    // -n: none of the machine's default modules. The socket module comes last, so the
    // socket appears once the other modules are in place.
    QStringList arguments = {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr")};
    for (const QString& module : modules) {
        // Each entry is passed as a single argument, so a module's name and its options belong
        // together in one string.
        arguments << QStringLiteral("-L") << module;
    }
    const QString socket = QDir(runtime).filePath(QStringLiteral("native"));
    // Anonymous access lets clients connect without sharing the daemon's authentication cookie,
    // which they would not find under their own home.
    arguments << QStringLiteral("-L")
              << QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket;
    server->process_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server->process_.waitForStarted(10000)) {
        if (failure) {
            *failure = QStringLiteral("pulseaudio did not start: ") + server->process_.errorString();
        }
        return nullptr;
    }
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && server->process_.state() == QProcess::Running) {
        if (QFileInfo(socket).exists()) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            // The socket file alone proves little, as one may be left over in a reused
            // runtimePath; a completed connection shows that a server is listening.
            if (probe.waitForConnected(1000)) {
                return server;
            }
        }
        QThread::msleep(20);
    }
    if (failure) {
        *failure = QString::fromLocal8Bit(server->process_.readAll());
    }
    return nullptr;
}

// Asks the daemon to end first and kills it only after ten seconds. This runs before the members
// are destroyed, so the daemon is dealt with while its folder still exists.
PrivatePulseServer::~PrivatePulseServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

}  // namespace orbly::testing
