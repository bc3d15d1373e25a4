/*
 * Exercises the socket listener of the bridge with real clients on a real socket file: who is let
 * in, which frames are passed on, and when a connection is closed and reported. A client connects,
 * the fake verifier notes its descriptor, and a hello frame makes the connection a greeted one
 * that may be written to. The probe collects the messages and closes that the listener reports.
 * The listener works on its own queue, so a test waits for an event or for the queue to run idle
 * before it looks at counts. The first test covers starting and stopping alone and needs no
 * fixture.
 */
#include "app/mailcodes/bridge_listener.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"
#include "platform/peer/peer_verifier.h"
#include "tests/kit/bridge/bridge_samples.h"
#include "tests/support/bridge_listener_probe.h"
#include "tests/support/raw_socket_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::BridgeListenerProbe;
using testing::frameBytes;
using testing::helloFrom;
using testing::RawClient;
using testing::TempDir;

// The frame that turns an admitted connection into a greeted one. Until it arrives, the connection
// receives nothing and the greeting deadline runs against it.
const BridgeMessage kParcelleHello = helloFrom(QStringLiteral("parcelle"));

// A listener whose clock only the test moves, whose peer check is a fake that remembers the
// descriptors it was asked about, and whose write retries only count.
class BridgeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook adds to the list while the test's thread waits on it, hence the lock and the
        // notification. It is installed before the listener starts, so no check can go unrecorded.
        verifier->onVerify = [this](int fd) {
            std::lock_guard lock(mutex);
            checked.push_back(fd);
            changed.notify_all();
        };
        // The pause function returns at once, so a full round of write retries takes no real time.
        // It still checks that the listener asked for the agreed delay.
        listener = std::make_unique<BridgeListener>(
            path, BridgeListener::Options{verifier, clock, [this](double seconds) {
                                              EXPECT_EQ(seconds, BridgeListener::writeRetryDelay);
                                              ++pauses;
                                          }});
        // Attached before the start, so that even the first report has somewhere to go.
        probe.attach(*listener);
        ASSERT_TRUE(listener->start());
    }

    // Connects and waits until the listener has checked (and admitted or refused) the
    // peer; the descriptor the listener knows it by.
    int connect(RawClient& client) {
        EXPECT_TRUE(client.connected());
        std::unique_lock lock(mutex);
        // Checks up to this number belong to earlier calls, so the next entry is this client's
        // even if it was recorded before the call. After two connections, for example, the wait
        // ends once the list holds three. Clients must therefore be connected one at a time.
        const std::size_t before = seen;
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return checked.size() > before; }));
        seen = checked.size();
        const int fd = checked.back();
        // Released before waiting for the queue: the hook needs this mutex, and a check still
        // running there could never finish while it is held here.
        lock.unlock();
        // The hook fires during the check, before its result has been acted on. Only an idle queue
        // means that the peer has been admitted or refused.
        EXPECT_TRUE(listener->queue()->waitUntilIdle());
        return fd;
    }
    // Waits until the listener has taken every pending task.
    void settle() { ASSERT_TRUE(listener->queue()->waitUntilIdle()); }

    TempDir dir;
    // The folder is not created here; the listener has to make it when it starts.
    std::string path = (dir / "Orbly" / "bridge.sock").string();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);
    std::shared_ptr<platform::FakePeerVerifier> verifier = std::make_shared<platform::FakePeerVerifier>();
    // Atomic because the listener's side counts while the test reads.
    std::atomic<int> pauses{0};
    BridgeListenerProbe probe;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> checked;
    std::size_t seen = 0;
    // Last, so it goes first: its queue reports to everything above until it is gone.
    std::unique_ptr<BridgeListener> listener;
};

TEST(BridgeListenerStart, BindsOrExplains) {
    // What lies at the path beforehand.
    enum Before { nothing, staleSocket, regularFile };
    const struct {
        const char* name;
        Before before;
        // The total length the path should have; zero keeps the ordinary file name.
        std::size_t pathBytes;
        // Null means that the start must succeed.
        const char* error;
    } cases[] = {
        {"a fresh path", nothing, 0, nullptr},
        {"a socket left by a crashed run", staleSocket, 0, nullptr},
        {"a regular file", regularFile, 0, "Couldn't open the Parcelle bridge (bind: Address already in use)."},
        {"103 bytes", nothing, 103, nullptr},
        {"104 bytes", nothing, 104, "The bridge socket path is too long."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path folder = dir / "Orbly";
        std::string path = (folder / "bridge.sock").string();
        if (c.pathBytes > 0) {
            // Pads the file name to reach the exact length, less one byte for the slash. With a
            // folder of 40 bytes and a target of 103 that is 62 letters, and 40 + 1 + 62 = 103.
            // The folder may be at most 101 bytes long, or no letter would be left for the name.
            path = (folder / std::string(c.pathBytes - folder.string().size() - 1, 'b')).string();
            ASSERT_EQ(path.size(), c.pathBytes);
        }
        if (c.before != nothing) {
            fs::create_directory(folder);
            if (c.before == staleSocket) {
                // A real listener makes the socket file, so what is left behind is a genuine
                // socket and not an imitation.
                BridgeListener crashed(path, {});
                ASSERT_TRUE(crashed.start());
                // A crash leaves the file behind: put it back after the listener removes it.
                const fs::path kept = dir / "kept.sock";
                fs::rename(path, kept);
                crashed.stop();
                fs::rename(kept, path);
                // Confirms the setup: the file is there but nobody listens on it, which is what
                // makes it stale.
                ASSERT_FALSE(RawClient(path).connected());
            } else {
                testing::writeBytes(path, "not a socket");
            }
        }
        BridgeListener listener(path, {});
        const auto started = listener.start();
        if (c.error) {
            ASSERT_FALSE(started) << c.name;
            EXPECT_EQ(started.error().description(), QString::fromUtf8(c.error)) << c.name;
            if (c.before == regularFile) {
                // A file that is not a socket must survive with its contents; only a leftover
                // socket may be replaced.
                EXPECT_EQ(testing::readBytes(path), "not a socket") << c.name;
            } else {
                // The length is therefore checked before the folder is made.
                EXPECT_FALSE(fs::exists(folder)) << c.name << ": nothing is created";
            }
            continue;
        }
        ASSERT_TRUE(started) << c.name << ": " << started.error().description().toStdString();
        struct stat info {};
        // Looks at the entry itself, so a symbolic link to a socket would not pass.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << c.name;
        EXPECT_TRUE(S_ISSOCK(info.st_mode)) << c.name;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
        EXPECT_EQ(testing::modeOf(folder), 0700) << c.name;
        // A stale socket refuses connections; this one is live.
        EXPECT_TRUE(RawClient(path).connected()) << c.name;
        listener.stop();
        // The link's own status is asked for, because a plain existence check would also miss a
        // dangling link left at the path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.name;
    }
}

// The check comes before a single byte is read: a refused peer's hello never arrives.
TEST_F(BridgeListenerTest, RefusedPeerIsClosedBeforeAnythingIsRead) {
    // Set before the client connects, since the check may run as soon as the connection is
    // accepted.
    verifier->admit = false;
    RawClient client(path);
    // The listener may have closed the connection already.
    client.writeIfOpen(frameBytes(kParcelleHello));
    connect(client);
    EXPECT_EQ(client.readToEnd(), "");
    settle();
    EXPECT_EQ(listener->connectionCount(), 0u);
    EXPECT_TRUE(probe.messages().empty());
    // A refused peer was never announced, so its closing is not reported either.
    EXPECT_TRUE(probe.closes().empty());
}

TEST_F(BridgeListenerTest, FifthConnectionIsClosedWithoutACheck) {
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<int> fds;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(path));
        fds.push_back(connect(*clients.back()));
    }
    clients[0]->write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));

    RawClient fifth(path);
    // Does not go through the connect helper, which waits for a peer check. None takes place for a
    // connection over the limit, so the helper would time out.
    fifth.writeIfOpen(frameBytes(kParcelleHello));
    EXPECT_EQ(fifth.readToEnd(), "");
    settle();
    // Still four: the limit is applied before the peer is looked at.
    EXPECT_EQ(verifier->checks(), 4);
    EXPECT_EQ(listener->connectionCount(), 4u);

    // A place that frees up is taken again.
    clients[0]->closeNow();
    ASSERT_TRUE(probe.waitForCloses(1));
    EXPECT_EQ(probe.closes(), std::vector<int>{fds[0]});
    RawClient next(path);
    connect(next);
    EXPECT_EQ(listener->connectionCount(), 4u);
    EXPECT_EQ(verifier->checks(), 5);
}

TEST_F(BridgeListenerTest, SilentPeerIsDroppedAtTheGreetingDeadlineWithoutReport) {
    RawClient silent(path);
    connect(silent);
    RawClient greeted(path);
    const int greetedFD = connect(greeted);
    greeted.write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));

    // Both clients connected at the same clock time, so the greeting alone decides which of them
    // is dropped. One step stops just short of the deadline and the next reaches it, which pins
    // the moment from both sides.
    clock->advance(BridgeListener::greetingDeadline - 0.01);
    settle();
    EXPECT_FALSE(silent.hasInput());
    EXPECT_EQ(listener->connectionCount(), 2u);
    clock->advance(0.01);
    settle();
    EXPECT_EQ(silent.readToEnd(), "");
    EXPECT_EQ(listener->connectionCount(), 1u);
    EXPECT_TRUE(probe.closes().empty());

    // The greeted one stays and is still served.
    listener->send(BridgeMessage::status(BridgeState::paired), greetedFD);
    EXPECT_EQ(greeted.readExactly(frameBytes(BridgeMessage::status(BridgeState::paired)).size()),
              frameBytes(BridgeMessage::status(BridgeState::paired)));
}

// A connection closed early must not take its deadline along to the next peer, which the
// system likely gives the same descriptor.
TEST_F(BridgeListenerTest, DeadlineOfAClosedConnectionSparesItsSuccessor) {
    RawClient first(path);
    const int firstFD = connect(first);
    // The first connection is now 2 seconds old and its successor will start from zero. The test
    // relies on the greeting deadline lying above 2 seconds and no higher than 3.5.
    clock->advance(2.0);
    // The next client's own socket is made now, so that the descriptor the listener frees
    // next is the lowest free one when it accepts that client.
    const int second = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(second, 0);
    // A code before the hello: the listener closes the connection (and its descriptor).
    first.write(frameBytes(BridgeMessage::code(bridge_samples::code())));
    // The end of the stream shows that the listener has let go of the connection, so its
    // descriptor is free before the second client connects.
    ASSERT_EQ(first.readToEnd(), "");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte less than the field holds; the zeroed structure supplies the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The global function is named explicitly, because the fixture has a connect of its own.
    ASSERT_EQ(::connect(second, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return checked.size() == 2; }));
    const int secondFD = checked.back();
    lock.unlock();
    settle();
    ASSERT_EQ(secondFD, firstFD) << "the system gave another descriptor; the case does not arise";
    // This makes 3.5 seconds since the first connection but only 1.5 since the second. A deadline
    // left over from the first would fire now and hit the wrong peer.
    clock->advance(1.5);
    settle();
    EXPECT_EQ(listener->connectionCount(), 1u);
    pollfd waiter{second, POLLIN, 0};
    // A closed connection would make the socket readable at once and poll would return 1. Zero
    // means that it is open and nothing was sent.
    EXPECT_EQ(::poll(&waiter, 1, 0), 0) << "the successor was closed";
    ::close(second);
}

TEST_F(BridgeListenerTest, WritesOnlyToGreetedConnections) {
    const BridgeMessage status = BridgeMessage::status(BridgeState::pending);
    const std::string statusFrame = frameBytes(status);
    RawClient early(path);
    const int earlyFD = connect(early);
    RawClient quiet(path);
    connect(quiet);

    listener->send(status, earlyFD);
    listener->broadcast(status);
    settle();
    EXPECT_FALSE(early.hasInput());
    EXPECT_FALSE(quiet.hasInput());
    // Writing to a connection that has not greeted is simply skipped; it is no reason to close it.
    EXPECT_EQ(listener->connectionCount(), 2u);

    early.write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));
    listener->send(BridgeMessage::status(BridgeState::paired), earlyFD);
    listener->broadcast(status);
    const std::string expected = frameBytes(BridgeMessage::status(BridgeState::paired)) + statusFrame;
    // The paired status has to come first. Had the earlier pending messages been held back and
    // delivered after the hello, they would stand in front of it.
    EXPECT_EQ(early.readExactly(expected.size()), expected);
    settle();
    EXPECT_FALSE(quiet.hasInput());
}

TEST_F(BridgeListenerTest, BadFrameOnAGreetedConnectionIsReported) {
    const struct {
        const char* name;
        // Holds its length explicitly, because the first two cases contain zero bytes. In the
        // first the third byte, hex 10, counts 256 times: 16 * 256 = 4096.
        std::string bytes;
    } cases[] = {
        {"a header declaring 4096 bytes", std::string("\x00\x00\x10\x00", 4)},
        {"an empty frame", std::string(4, '\0')},
        {"not JSON", bridge_samples::frame("{nope").toStdString()},
        {"an unknown type", bridge_samples::frame(R"({"type":"nope","v":1})").toStdString()},
    };
    for (const auto& c : cases) {
        // The cases share one listener and one probe, so without this the waits below would be met
        // by the previous case's reports.
        probe.clear();
        RawClient client(path);
        const int fd = connect(client);
        client.write(frameBytes(kParcelleHello));
        ASSERT_TRUE(probe.waitForMessages(1)) << c.name;
        client.writeIfOpen(c.bytes);
        EXPECT_EQ(client.readToEnd(), "") << c.name;
        ASSERT_TRUE(probe.waitForCloses(1)) << c.name;
        EXPECT_EQ(probe.closes(), std::vector<int>{fd}) << c.name;
        // Only the hello got through; the bad frame closes the connection without being passed on
        // as a message.
        EXPECT_EQ(probe.messages().size(), 1u) << c.name;
    }
}

TEST_F(BridgeListenerTest, StopReportsEveryConnectionAndRemovesTheFile) {
    RawClient greeted(path);
    const int greetedFD = connect(greeted);
    greeted.write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));
    RawClient silent(path);
    const int silentFD = connect(silent);

    // Here the silent connection is reported as well, unlike one dropped at the greeting deadline.
    // The reports are complete when the call returns, so no wait is needed.
    listener->stop();
    auto closes = probe.closes();
    // The order of the reports is not part of the promise, so both lists are sorted before they
    // are compared.
    std::sort(closes.begin(), closes.end());
    std::vector<int> expected{greetedFD, silentFD};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closes, expected);
    EXPECT_EQ(greeted.readToEnd(), "");
    EXPECT_EQ(silent.readToEnd(), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_FALSE(RawClient(path).connected());
}

TEST_F(BridgeListenerTest, GoingAwayClosesEverythingWithoutReports) {
    RawClient greeted(path);
    connect(greeted);
    greeted.write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));
    // Destroyed without a stop: the sockets are closed and the file is removed, but nobody is
    // told, in contrast to the test above.
    listener.reset();
    EXPECT_EQ(greeted.readToEnd(), "");
    EXPECT_TRUE(probe.closes().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// The peer never reads: once its socket is full, one frame is tried 50 more times and then
// given up, and the connection is closed and reported.
TEST_F(BridgeListenerTest, WriteToAPeerThatStopsReadingFailsAfterFiftyRetries) {
    RawClient stuck(path);
    const int fd = connect(stuck);
    stuck.write(frameBytes(kParcelleHello));
    ASSERT_TRUE(probe.waitForMessages(1));
    const BridgeMessage code = BridgeMessage::code(bridge_samples::code());
    // How many frames fit into the socket depends on the system, so frames are sent until a close
    // is reported, with a ceiling that keeps a failing run from going on for ever.
    for (int i = 0; i < 20000 && probe.closes().empty(); ++i) {
        listener->send(code, fd);
        if (i % 100 == 99) {
            // Lets the listener catch up now and then, so that tasks do not pile up and the close
            // is noticed soon after it happens.
            settle();
        }
    }
    ASSERT_TRUE(probe.waitForCloses(1));
    EXPECT_EQ(probe.closes(), std::vector<int>{fd});
    // An exact count: one frame used up all its retries, and the frames sent after it caused no
    // further pauses.
    EXPECT_EQ(pauses.load(), BridgeListener::writeRetries);
    settle();
    EXPECT_EQ(listener->connectionCount(), 0u);
}

}  // namespace
}  // namespace orbly
