/*
 * Checks that a watch on a socket path reports the socket's appearance, even while the folders
 * leading to it are missing, and that the path itself is worked out correctly from the
 * environment. The folder tests change a real temporary tree and then call consume(), which takes
 * in the pending events, moves the watch along the chain and answers true only when the socket has
 * newly appeared. The order of changes and consume() calls is thus part of each test. The last
 * test sets process-wide environment variables and puts them back.
 */
#include "platform/audio/server_socket_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>

namespace orbly::platform {
namespace {

// Whether the watch has anything to say right now (no waiting: inotify queues events
// before the call that made them returns).
bool readable(const ServerSocketWatch& watch) {
    pollfd entry{watch.fd(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

// Opening for writing creates the file. A plain file is enough, since the watch goes by the name
// and not by the file type. A failed ASSERT leaves only this helper, so the calling test would go
// on.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class ServerSocketWatchTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString path(const QString& relative) const { return root.filePath(relative); }
    // The path may name folders that do not exist yet; the watch must still have a valid
    // descriptor to poll.
    std::unique_ptr<ServerSocketWatch> watchFor(const QString& relative) {
        auto watch = std::make_unique<ServerSocketWatch>(path(relative).toStdString());
        EXPECT_GE(watch->fd(), 0);
        return watch;
    }
};

TEST_F(ServerSocketWatchTest, FollowsTheFolderChainDownToTheSocket) {
    auto watch = watchFor(QStringLiteral("run/pulse/native"));
    EXPECT_FALSE(watch->socketExists());
    EXPECT_FALSE(readable(*watch));

    // Folders on the way only move the watch down.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("run")));
    ASSERT_TRUE(readable(*watch));
    // Taking in this event is what moves the watch into the new folder. The answer is false
    // because a folder on the way is not the socket.
    EXPECT_FALSE(watch->consume());
    ASSERT_TRUE(QDir(path(QStringLiteral("run"))).mkdir(QStringLiteral("pulse")));
    EXPECT_FALSE(watch->consume());

    // Other files in the socket's folder are not the server.
    touch(path(QStringLiteral("run/pulse/pid")));
    EXPECT_FALSE(watch->consume());
    touch(path(QStringLiteral("run/pulse/native")));
    EXPECT_TRUE(watch->consume());
    EXPECT_TRUE(watch->socketExists());
    // The file is still there, but with no new event it is not reported a second time.
    EXPECT_FALSE(watch->consume());
}

TEST_F(ServerSocketWatchTest, ASocketMadeTogetherWithItsFolderIsNotMissed) {
    auto watch = watchFor(QStringLiteral("run/pulse/native"));
    // The whole chain appears before the watch reads a single event.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run/pulse")));
    touch(path(QStringLiteral("run/pulse/native")));
    bool appeared = false;
    // inotify reports only what happens after a watch is added, so folders and a socket made
    // earlier must be found by looking. The appearance may come on any of three calls; the loop
    // stops at the first, because a further call could answer false again.
    for (int round = 0; round < 3 && !appeared; ++round) {
        appeared = watch->consume();
    }
    EXPECT_TRUE(appeared);
}

TEST_F(ServerSocketWatchTest, AFolderRemovedAndMadeAgainIsFollowed) {
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run/pulse")));
    auto watch = watchFor(QStringLiteral("run/pulse/native"));
    // A replaced socket (a restarted server) counts each time.
    touch(path(QStringLiteral("run/pulse/native")));
    EXPECT_TRUE(watch->consume());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("run/pulse/native"))));
    // A removal is an event too, but not an appearance. Taking it in here keeps it apart from the
    // re-creation that follows.
    EXPECT_FALSE(watch->consume());
    touch(path(QStringLiteral("run/pulse/native")));
    EXPECT_TRUE(watch->consume());

    // This takes away the watched folder together with its parent, so the watch has to go on from
    // a folder that still exists.
    ASSERT_TRUE(QDir(path(QStringLiteral("run"))).removeRecursively());
    EXPECT_FALSE(watch->consume());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("run/pulse")));
    // The rebuilt folders alone must not count, however often consume() is called. Afterwards the
    // watch must be back in run/pulse, or the next file would go unnoticed.
    EXPECT_FALSE(watch->consume());
    EXPECT_FALSE(watch->consume());
    touch(path(QStringLiteral("run/pulse/native")));
    EXPECT_TRUE(watch->consume());
}

TEST(ServerSocketWatchPath, NamesTheSocketTheClientLibraryUses) {
    // A null pointer stands for a variable that is not set; an empty socket means there is nothing
    // to watch.
    struct Case {
        const char* server;
        const char* runtimePath;
        const char* runtimeDir;
        std::string socket;
    };
    // PULSE_SERVER goes first, then PULSE_RUNTIME_PATH, then XDG_RUNTIME_DIR. In the fourth row
    // the tcp entry is passed over and the {abc} prefix dropped, which leaves /srv/s from the unix
    // entry.
    const Case cases[] = {
        {nullptr, nullptr, "/run/user/7", "/run/user/7/pulse/native"},
        {nullptr, "/tmp/p", "/run/user/7", "/tmp/p/native"},
        {"unix:/srv/s", "/tmp/p", "/run/user/7", "/srv/s"},
        {"tcp:box:4713 {abc}unix:/srv/s", nullptr, nullptr, "/srv/s"},
        {"/srv/plain", nullptr, nullptr, "/srv/plain"},
        // A server elsewhere has no socket here to watch.
        {"tcp:box:4713", nullptr, "/run/user/7", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    const auto put = [](const char* name, const char* value) {
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    };
    // The environment belongs to the whole test process, so the old values are copied before the
    // first change. qgetenv gives a null array for an unset variable and an empty one for an empty
    // value.
    const QByteArray saved[] = {qgetenv("PULSE_SERVER"), qgetenv("PULSE_RUNTIME_PATH"), qgetenv("XDG_RUNTIME_DIR")};
    for (const Case& c : cases) {
        put("PULSE_SERVER", c.server);
        put("PULSE_RUNTIME_PATH", c.runtimePath);
        put("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(ServerSocketWatch::defaultPulseSocket(), c.socket) << (c.server ? c.server : "-");
    }
    // Null and empty are kept apart here, so a variable that was unset is unset again and not left
    // as an empty string.
    put("PULSE_SERVER", saved[0].isNull() ? nullptr : saved[0].constData());
    put("PULSE_RUNTIME_PATH", saved[1].isNull() ? nullptr : saved[1].constData());
    put("XDG_RUNTIME_DIR", saved[2].isNull() ? nullptr : saved[2].constData());
}

}  // namespace
}  // namespace orbly::platform
