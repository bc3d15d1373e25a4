/*
 * Runs Xvfb servers for the tests and learns each display number through a pipe. shared() starts
 * one server on the first call and stops it at exit, while start() gives the caller a server that
 * its destructor stops. Both go through startServer(), where an empty display name means failure.
 */
#include "tests/platform/input/private_x_server.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace orbly::testing {
namespace {

pid_t serverPid = 0;

void stopServer() {
    // A failed fork leaves −1 here. kill() with 0 or −1 would signal a whole group of processes
    // instead of one.
    if (serverPid > 0) {
        ::kill(serverPid, SIGTERM);
    }
}

// Starts Xvfb without the toolkit (a test may need the display before it makes its
// application): -displayfd picks a free display number and writes it once the server
// accepts connections. `pid` is the server's process.
QByteArray startServer(const QStringList& extraArguments, pid_t& pid) {
    // With -noreset the server keeps its state when its last client disconnects, so tests can
    // connect one after another.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
                                          "-nolisten", "tcp", "-noreset"};
    for (const QString& argument : extraArguments) {
        arguments.push_back(argument.toStdString());
    }
    // These pointers lead into `arguments`, which must not grow from here on: a push_back could
    // move the strings.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        // The server ends with this program even when it crashes or is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(fds[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    pollfd fd{fds[0], POLLIN, 0};
    // The number may come in pieces, so reading goes on to the newline; the 20 seconds apply to
    // each wait. If Xvfb cannot be run, the child exits and read() returns 0, which works only
    // because the parent has closed its own writing end.
    while (!number.contains('\n') && ::poll(&fd, 1, 20000) > 0) {
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, n);
    }
    ::close(fds[0]);
    if (!number.contains('\n')) {
        return {};
    }
    // "5\n" becomes ":5".
    return ":" + number.trimmed();
}

}  // namespace

const PrivateXServer* PrivateXServer::shared() {
    // Initialised once, even when several threads call. A failure is remembered as nullptr and not
    // tried again.
    static PrivateXServer* server = []() -> PrivateXServer* {
        QByteArray display = startServer({}, serverPid);
        // Registered before the check, so that a server which started but never reported its
        // number is stopped too.
        std::atexit(stopServer);
        if (display.isEmpty()) {
            return nullptr;
        }
        auto* result = new PrivateXServer;
        result->display_ = std::move(display);
        return result;
    }();
    return server;
}

std::unique_ptr<PrivateXServer> PrivateXServer::start(const QStringList& extraArguments) {
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    server->display_ = startServer(extraArguments, server->ownedPid_);
    // Dropping `server` here runs its destructor, which stops a process that never reported.
    if (server->display_.isEmpty()) {
        return nullptr;
    }
    return server;
}

PrivateXServer::~PrivateXServer() {
    // Waiting after the signal reaps the process, so that no zombie stays behind.
    if (ownedPid_ > 0) {
        ::kill(ownedPid_, SIGTERM);
        ::waitpid(ownedPid_, nullptr, 0);
    }
}

bool PrivateXServer::xdotool(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the copy given to xdotool is changed; the test program keeps its own DISPLAY.
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    // The exit code means something only after a normal exit, so a timeout, a failed start and a
    // crash are ruled out first.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace orbly::testing
