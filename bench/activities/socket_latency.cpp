// Times requests on the activity socket from connect to the reply's end, against the real
// hub (its listener, the hop to the main thread, the store and the masker), one request
// after another as scripts and the zsh hook send them. Titles and messages mix accents,
// scripts and emoji at the lengths the protocol allows.
//
//   activities_socket_latency [requests]
//
// Our target: the 99th percentile under 5 ms.

#include "app/activities/custom_activity_hub.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kTitles[] = {
    "Building café-naïve module — étape 3/7",
    "Компиляция проекта «Орбита» 🚀",
    "ビルド中: 日本語リソースのバンドル ✨",
    "npm run build — packages/über-ui (ç, ø, ß)",
    "Exporting 4K video: Ελληνικά υπότιτλοι 🎬",
    "cargo test --workspace 🦀 — 1 234 tests",
    "make -j8 all — مرحلة الربط النهائية",
    "mysql --password hunter2 < migrate.sql",
};

const char* const kMessages[] = {
    "Linking 128 of 512 objects — ~2 min left ⏳",
    "Téléchargement des dépendances (3,2 Mo/s)",
    "テスト 45/120 合格 ✅, 失敗 0",
    "Uploading artefacts to s3://builds/🚀/night",
};

// Escapes quotes and backslashes only, so the text must hold no control characters. Going byte by
// byte is fine for UTF-8: the bytes of a multi-byte character are never equal to an ASCII one.
std::string escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

// The i-th request: starts, progress and updates over eight ids, and an end now and then.
std::string requestLine(int i) {
    // The id and the title both follow i % 8, so an id keeps its title, while the action follows i
    // % 5; every pairing of id and action comes up once in 40 requests. For i = 13 that gives
    // job-5, case 3 and a progress of "0.3". An id can thus get progress or an end before its
    // first start.
    const std::string id = "job-" + std::to_string(i % 8);
    const std::string title = escape(kTitles[i % 8]);
    const std::string message = escape(kMessages[i % 4]);
    switch (i % 5) {
    case 0: return R"({"action":"start","id":")" + id + R"(","title":")" + title + R"(","symbol":"hammer"})";
    case 1: return R"({"action":"progress","id":")" + id + R"(","progress":")" + std::to_string(i % 100) + R"(%"})";
    case 2:
        return R"({"action":"update","id":")" + id + R"(","title":")" + title + R"(","message":")" + message + R"("})";
    case 3: return R"({"action":"progress","id":")" + id + R"(","progress":"0.)" + std::to_string(i % 10) + R"("})";
    default: return R"({"action":"end","id":")" + id + R"(","status":"ok","message":")" + message + R"("})";
    }
}

// Returns the milliseconds from creating the socket to the end of the reply. Any failure ends the
// whole program, so a broken request can't pass as a fast one.
double roundTrip(const std::string& path, const std::string& line) {
    const auto started = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    const std::string request = line + "\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char chunk[256];
    // Reads until the server closes its end, not just to the newline, so the closing is part of
    // the measured time.
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    const auto finished = std::chrono::steady_clock::now();
    // Only the closing newline is checked; what the reply says doesn't matter here.
    if (reply.empty() || reply.back() != '\n') {
        std::fprintf(stderr, "no reply to %s\n", line.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(finished - started).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir home;
    QTemporaryDir runtime;
    orbly::PathEnvironment paths = orbly::PathEnvironment::system();
    const std::string homePath = home.path().toStdString();
    const std::string runtimePath = runtime.path().toStdString();
    // Points the hub at temporary folders, so the benchmark keeps clear of the user's own files
    // and of a running app's socket. Other variables read as unset.
    paths.variable = [homePath, runtimePath](const char* name) -> std::optional<std::string> {
        if (std::strcmp(name, "HOME") == 0) {
            return homePath;
        }
        if (std::strcmp(name, "XDG_RUNTIME_DIR") == 0) {
            return runtimePath;
        }
        return std::nullopt;
    };
    orbly::CustomActivityHub hub(nullptr, paths);
    hub.start();
    if (!hub.isRunning()) {
        std::fprintf(stderr, "the hub did not start: %s\n", hub.lastError().value_or(QString()).toUtf8().constData());
        return 1;
    }
    const std::string path = runtimePath + "/Orbly/activity.sock";

    // Filled by the client thread and read here only after the join, so it needs no lock.
    std::vector<double> times;
    // The client blocks on each reply and needs its own thread: the hub hops to the main thread,
    // which must be running its event loop to answer.
    std::thread client([&] {
        for (int i = 0; i < 50; ++i) {  // warm-up
            roundTrip(path, requestLine(i));
        }
        for (int i = 0; i < requests; ++i) {
            times.push_back(roundTrip(path, requestLine(i)));
        }
        // Queued, so the quit runs inside the main loop; called before exec() had begun, it would
        // have no effect.
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    client.join();
    hub.stop();

    std::sort(times.begin(), times.end());
    // Rounds the rank down: with 1000 times, 0.99 * 999 = 989.01 picks index 989. At least one
    // request is always made, so the list isn't empty.
    const auto at = [&times](double q) { return times[static_cast<std::size_t>(q * (times.size() - 1))]; };
    std::printf("%d sequential requests: p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms (target: p99 under 5 ms)\n",
                requests, at(0.5), at(0.9), at(0.99), times.back());
    // Exit status 2 means the target was missed, 1 that the benchmark itself failed.
    return at(0.99) < 5.0 ? 0 : 2;
}
