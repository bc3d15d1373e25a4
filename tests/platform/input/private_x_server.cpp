#include "tests/platform/input/private_x_server.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>
#include <sys/types.h>
#include <memory>

namespace orbly::testing {
namespace {

struct Server {
    std::unique_ptr<QProcess> process;
    PrivateXServer server;
};

}  // namespace

const PrivateXServer* PrivateXServer::shared() {
    static Server* server = [] () -> Server* {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral("Xvfb"));
        // -displayfd picks a free display number and writes it to stdout once the server
        // accepts connections.
        process->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // The server ends with this program even when it crashes or is killed.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process->start();
        if (!process->waitForStarted(10000)) {
            return nullptr;
        }
        QByteArray out;
        while (!out.contains('\n')) {
            if (!process->waitForReadyRead(20000)) {
                return nullptr;
            }
            out += process->readAllStandardOutput();
        }
        auto* result = new Server;
        result->server.display_ = ":" + out.trimmed();
        result->process = std::move(process);
        // The process object is left alone at exit (the application is gone by then); the
        // server is ended by its id.
        static pid_t pid = static_cast<pid_t>(result->process->processId());
        std::atexit([] { ::kill(pid, SIGTERM); });
        return result;
    }();
    return server ? &server->server : nullptr;
}

bool PrivateXServer::xdotool(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace orbly::testing
