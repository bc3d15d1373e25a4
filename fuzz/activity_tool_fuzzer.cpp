// Fuzzes the `orbly` tool's encoding of a request: the real script runs under /bin/sh
// with arguments from the input, against a socket that keeps the line the tool sends and
// answers "ok". Each input is split at zero bytes: the first field's first byte picks the
// action and which options follow, the other fields are their values. Besides the
// sanitizers' checks it asserts that the line fits what the app reads and is one JSON
// object the app's parser takes, each text arriving as it was given less its control
// characters, repaired to UTF-8 and cut at a character boundary.
//
// Every run starts a shell and a few tools, so this target makes hundreds of runs a
// second at best; its time budget, not a run count, bounds a session.

#include "fuzz/fuzz_support.h"
#include "kit/activities/custom_activity_channel.h"
#include "kit/activities/custom_activity_protocol.h"
#include "kit/foundation/json.h"
#include "kit/foundation/text.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using orbly::fuzz::require;
namespace Protocol = orbly::CustomActivityProtocol;

constexpr const char* kTarget = "activity tool fuzzer";

// The tool and a socket that answers "ok" to every line, made once per process (its
// thread lives as long as the process).
struct Stage {
    QTemporaryDir folder;
    QByteArray tool;
    QByteArray socket;
    std::mutex mutex;
    QByteArray sent;  // the last line received, with its line feed

    Stage() {
        require(folder.isValid(), kTarget, "no temporary folder");
        const QDir dir(folder.path());
        tool = dir.filePath(QStringLiteral("orbly")).toUtf8();
        socket = dir.filePath(QStringLiteral("activity.sock")).toUtf8();
        write(tool, orbly::CustomActivityChannel::script().toUtf8());

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        require(static_cast<std::size_t>(socket.size()) < sizeof address.sun_path, kTarget, "socket path too long");
        std::memcpy(address.sun_path, socket.constData(), static_cast<std::size_t>(socket.size()));
        require(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(fd, 4) == 0,
                kTarget, "no socket");
        std::thread([this, fd] { serve(fd); }).detach();
    }

    void serve(int fd) {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            QByteArray line;
            char buffer[4096];
            while (!line.endsWith('\n')) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                line.append(buffer, n);
            }
            {
                std::lock_guard lock(mutex);
                sent = line;
            }
            const char ok[] = "ok\n";
            [[maybe_unused]] const ssize_t written = ::write(client, ok, sizeof ok - 1);
            ::close(client);
        }
    }

    QByteArray takeSent() {
        std::lock_guard lock(mutex);
        return std::exchange(sent, QByteArray());
    }

    static void write(const QByteArray& file, const QByteArray& content) {
        QFile out(QString::fromUtf8(file));
        require(out.open(QIODevice::WriteOnly) && out.write(content) == content.size(), kTarget, "cannot write");
        out.close();
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

struct Run {
    int exitCode = -1;
    QByteArray line;  // what reached nc, without its line feed; empty when nothing did
};

Run runTool(Stage& stage, const QByteArrayList& arguments) {
    stage.takeSent();
    std::vector<QByteArray> strings = {"/bin/sh", stage.tool};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    QByteArray env[] = {"PATH=/usr/bin:/bin", "ORBLY_SOCKET=" + stage.socket, "LC_ALL=C.UTF-8"};
    std::vector<char*> envp;
    for (QByteArray& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    require(spawned == 0, kTarget, "cannot start /bin/sh");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    Run run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tool has its reply, so the line was kept before the tool ended.
    run.line = stage.takeSent();
    if (run.line.endsWith('\n')) {
        run.line.chop(1);
    }
    return run;
}

// What the tool sends of a value: control bytes gone, repaired to UTF-8, at most `limit`
// bytes, no cut character at the end.
QByteArray expectedText(const QByteArray& value, qsizetype limit) {
    std::string controlsGone;
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x20) {
            controlsGone.push_back(c);
        }
    }
    QByteArray kept = QByteArray::fromStdString(orbly::text::repairedUtf8(controlsGone));
    kept.truncate(limit);
    while (!kept.isEmpty() &&
           !orbly::text::isValidUtf8(std::string_view(kept.constData(), static_cast<std::size_t>(kept.size())))) {
        kept.chop(1);
    }
    return kept;
}

constexpr const char* kOptions[] = {"title", "symbol", "progress", "status", "message", "pid"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Stage stage;
    QByteArrayList fields = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
    if (fields.size() < 2 || fields.size() > 8) {
        return 0;
    }
    const QByteArray head = fields.takeFirst();
    const std::uint8_t choice = head.isEmpty() ? 0 : static_cast<std::uint8_t>(head[0]);
    static const char* const actions[] = {"start", "update", "progress", "end"};
    const char* action = actions[choice % 4];

    QByteArrayList arguments = {"activity", action, "--id", fields[0]};
    QList<QPair<QByteArray, QByteArray>> given = {{"id", fields[0]}};
    for (qsizetype i = 1; i < fields.size(); ++i) {
        // Later options of one name replace earlier ones, as in the tool.
        const char* option = kOptions[(choice / 4 + i) % 6];
        arguments << QByteArray("--") + option << fields[i];
        given.removeIf([option](const auto& pair) { return pair.first == option; });
        given.append({option, fields[i]});
    }

    const Run run = runTool(stage, arguments);
    if (fields[0].isEmpty()) {
        require(run.exitCode == 2 && run.line.isEmpty(), kTarget, "a request without an id was sent");
        return 0;
    }
    require(run.exitCode == 0, kTarget, "the tool failed against a server that answers ok");
    require(run.line.size() <= Protocol::maxLineBytes, kTarget, "a request longer than the app reads");

    const auto sent = orbly::parseJson(std::string_view(run.line.constData(), static_cast<std::size_t>(run.line.size())));
    require(sent && sent->is_object(), kTarget, "the tool sent no JSON object");
    require(orbly::jsonString(*sent, "action") == std::string(action), kTarget, "the action changed on the way");
    for (const auto& [name, value] : given) {
        const std::string key = name.toStdString();
        if (value.isEmpty()) {
            require(!sent->contains(key), kTarget, "an empty option was sent");
            continue;
        }
        if (key == "pid" && value == "0") {
            continue;  // the tool leaves out a process id of 0
        }
        const qsizetype limit = (key == "title" || key == "message") ? 760 : 80;
        require(orbly::jsonString(*sent, key) == expectedText(value, limit).toStdString(), kTarget,
                "a value arrived changed");
    }
    const auto parsed = Protocol::parse(QString::fromUtf8(run.line));
    require(parsed || parsed.error().kind != Protocol::ParseError::Kind::notJSON, kTarget,
            "the app does not read the tool's request");
    return 0;
}
