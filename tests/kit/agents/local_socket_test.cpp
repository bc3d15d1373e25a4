/*
 * Runs the local socket server and client against each other, and each of them against hand-made
 * peers, over Unix sockets in temporary folders. In the fixture, the server's message handler
 * records each request with its connection under a mutex and wakes the test, which waits for a
 * number of requests and then replies to, closes or watches a connection by its index. A test that
 * expects something not to arrive drains the server's queue before it looks. Long client timeouts
 * are paired with shorter waits, so that an early return can be told from a timeout. Tests that
 * need a second user skip themselves unless run as root.
 */
#include "kit/agents/local_socket.h"
#include "kit/agents/local_socket_server.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log.h"
#include "tests/support/raw_socket_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using orbly::testing::TempDir;

using orbly::testing::becomeUser;
using orbly::testing::RawClient;

// A listening socket that is no server of ours: it answers, or accepts, only what a test
// makes it.
int plainListener(const std::string& path, int backlog) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = *LocalSocketPath::makeAddress(path);
    // A failed bind or listen is reported but does not stop the helper, and the caller gets the
    // descriptor either way. It is the caller's to close.
    EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
    EXPECT_EQ(::listen(listener, backlog), 0);
    return listener;
}

// The server is built but not started, so a test can first prepare the folder, the socket file or
// the automatic reply. Requests pile up over the whole test and are never cleared, so counts and
// indexes run across all of its clients.
class LocalSocketServerTest : public ::testing::Test {
protected:
    // Holding the connection lets a test answer or close it long after the message handler has
    // returned.
    struct Received {
        std::string request;
        std::shared_ptr<LocalSocketConnection> connection;
    };

    void SetUp() override {
        server = std::make_unique<LocalSocketServer>(path, ::getuid(), queue);
        server->setOnMessage([this](std::string request, std::shared_ptr<LocalSocketConnection> connection) {
            std::optional<std::string> reply;
            {
                // The request is stored and the reply copied in one locked step, but the reply is
                // sent after the lock is released, so the connection is not called with the mutex
                // held. A client that has its answer can rely on its request being recorded
                // already.
                std::lock_guard lock(mutex);
                received.push_back({request, connection});
                reply = autoReply;
            }
            changed.notify_all();
            // No value leaves the client waiting for the test to act. An empty string is still a
            // reply.
            if (reply) {
                connection->reply(*reply);
            }
        });
    }

    // Applies to requests handled from now on, so it has to be set before the client sends.
    void answerEveryRequestWith(std::optional<std::string> reply) {
        std::lock_guard lock(mutex);
        autoReply = std::move(reply);
    }

    bool waitForRequests(std::size_t count) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so requests that came in earlier count and a
        // wake-up cannot be missed. After 30 seconds without enough of them the result is false.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return received.size() >= count; });
    }

    std::vector<std::string> requests() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& r : received) {
            out.push_back(r.request);
        }
        return out;
    }

    std::shared_ptr<LocalSocketConnection> connectionOf(std::size_t index) {
        std::lock_guard lock(mutex);
        // at() throws for a request that has not arrived, so call waitForRequests(index + 1)
        // first.
        return received.at(index).connection;
    }

    // Waits until the queue has run everything handed to it so far.
    void drain() { ASSERT_TRUE(queue->sync([] {})); }

    // Initialisers run in declaration order: path is built from dir, so dir has to stay above it.
    // It also goes last, after the server that uses the folder.
    TempDir dir;
    std::string path = (dir / "Orbly" / "orbly.sock").string();
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("orbly.socket");
    std::unique_ptr<LocalSocketServer> server;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> received;
    std::optional<std::string> autoReply;
};

TEST_F(LocalSocketServerTest, StartsWithPrivateFolderAndSocket) {
    // With a umask of 0 nothing is masked out of new files, so the modes 0700 and 0600 below must
    // come from the server itself and not from the environment of the test run.
    const orbly::testing::ScopedUmask permissive(0);
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(orbly::testing::modeOf(dir / "Orbly"), 0700);
    EXPECT_EQ(orbly::testing::modeOf(path), 0600);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // Starting again changes nothing: the same socket file stays.
    ASSERT_TRUE(server->start());
    struct stat again {};
    ASSERT_EQ(::lstat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, info.st_ino);

    server->stop();
    EXPECT_FALSE(server->isRunning());
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    // It can start again after a stop.
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(server->isRunning());
}

TEST_F(LocalSocketServerTest, ExistingFolderOfOursIsTightened) {
    fs::create_directories(dir / "Orbly");
    ::chmod((dir / "Orbly").c_str(), 0755);
    ASSERT_TRUE(server->start());
    EXPECT_EQ(orbly::testing::modeOf(dir / "Orbly"), 0700);
}

TEST_F(LocalSocketServerTest, PathLengthLimit) {
    // /tmp/…/Orbly/<name>.sock of exactly 103 and 104 bytes.
    const std::string folder = (dir / "Orbly").string() + "/";
    // The 5 is the length of ".sock". With a folder of 30 bytes, for example, 68 letters bring the
    // path to 103. The folder itself must stay below 98 bytes or the unsigned subtraction wraps
    // around.
    const std::string exact = folder + std::string(103 - folder.size() - 5, 'a') + ".sock";
    const std::string over = folder + std::string(104 - folder.size() - 5, 'a') + ".sock";
    ASSERT_EQ(exact.size(), 103u);
    ASSERT_EQ(over.size(), 104u);

    LocalSocketServer tooLong(over, ::getuid(), queue);
    EXPECT_EQ(tooLong.start(), std::unexpected(LocalSocketError::pathTooLong()));
    EXPECT_FALSE(tooLong.isRunning());
    // The length is checked before anything is created: not even the Orbly folder is there.
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_EQ(LocalSocketClient::send("x", over, 1.0), std::nullopt);

    LocalSocketServer longest(exact, ::getuid(), queue);
    longest.setOnMessage([](std::string request, std::shared_ptr<LocalSocketConnection> connection) {
        connection->reply("got " + request);
    });
    ASSERT_TRUE(longest.start());
    EXPECT_EQ(LocalSocketClient::send("x", exact, 30.0), "got x");
}

TEST_F(LocalSocketServerTest, EmptyOrNulPathIsRefused) {
    EXPECT_EQ(LocalSocketPath::makeAddress(""), std::unexpected(LocalSocketError::invalidPath()));
    // The explicit length of 8 keeps the NUL and the b after it; built from the literal alone, the
    // string would end at "/tmp/a" and be a valid path.
    EXPECT_EQ(LocalSocketPath::makeAddress(std::string("/tmp/a\0b", 8)), std::unexpected(LocalSocketError::invalidPath()));
    LocalSocketServer empty("", ::getuid(), queue);
    EXPECT_EQ(empty.start(), std::unexpected(LocalSocketError::invalidPath()));
}

TEST_F(LocalSocketServerTest, StaleSocketIsReplacedOtherFilesAreNot) {
    fs::create_directories(dir / "Orbly");
    {
        // A socket file left behind by a process that is gone.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The result is checked before it is dereferenced on the next line. Closing the bound
        // socket below does not remove its file, which is what leaves a stale one.
        ASSERT_TRUE(LocalSocketPath::makeAddress(path));
        const auto address = *LocalSocketPath::makeAddress(path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
        ::close(fd);
    }
    answerEveryRequestWith("pong");
    ASSERT_TRUE(server->start());
    EXPECT_EQ(LocalSocketClient::send("ping", path, 30.0), "pong");
    server->stop();

    // A regular file is left alone, and bind says why it cannot go on.
    orbly::testing::writeBytes(path, "not a socket");
    // bind refuses a path that exists, whatever is there, so EADDRINUSE shows that the server did
    // not clear the file away first.
    EXPECT_EQ(server->start(), std::unexpected(LocalSocketError::system("bind", EADDRINUSE)));
    EXPECT_EQ(orbly::testing::readBytes(path), "not a socket");
    EXPECT_FALSE(server->isRunning());

    // Stopping a server that is not running does not remove what is at its path.
    server->stop();
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(LocalSocketServerTest, SocketOfAnotherUserIsNotReplaced) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to hand a file to another user";
    }
    fs::create_directories(dir / "Orbly");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const auto address = *LocalSocketPath::makeAddress(path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
    ::close(fd);
    // Apart from its owner this is the same stale socket that the server replaces in the test
    // above. Only root may give a file away, hence the skip.
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);

    EXPECT_EQ(server->start(), std::unexpected(LocalSocketError::system("bind", EADDRINUSE)));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
}

TEST(LocalSocketClient, ListenerOfAnotherUserGetsNothingAndDecidesNothing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to listen as nobody";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The folder is opened to everyone below, since the child creates its socket there after it
    // has become nobody.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = (dir / "planted.sock").string();

    // The stranger answers "allow" to whatever comes and tells how many bytes it got.
    int ready[2];
    int result[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(result), 0);
    // The address and the passwd entry are prepared before the fork, because looking them up or
    // allocating memory in the child would break its rule on async-signal-safe calls.
    const auto address = *LocalSocketPath::makeAddress(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::close(ready[0]);
        ::close(result[0]);
        if (!becomeUser(*nobody)) {
            ::_exit(2);
        }
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
            ::listen(listener, 1) != 0) {
            ::_exit(3);
        }
        ::chmod(path.c_str(), 0666);
        // Sent once the socket listens and its mode is open, so the parent cannot connect too
        // early. If the child exits before this, the parent's read returns 0 and the test fails
        // instead of hanging, as the parent has closed its own write end.
        [[maybe_unused]] const auto signalled = ::write(ready[1], "r", 1);
        const int fd = ::accept(listener, nullptr, nullptr);
        ::send(fd, "allow\n", 6, MSG_NOSIGNAL);
        char buffer[64];
        unsigned char total = 0;
        // Reads until the client closes. The count is kept in one byte, which is enough to tell
        // nothing from a short event.
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            total = static_cast<unsigned char>(total + got);
        }
        [[maybe_unused]] const auto ignored = ::write(result[1], &total, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(result[1]);
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(LocalSocketClient::send("event", path, 30.0), std::nullopt);

    // Starts at a value other than 0, so a count that was never written cannot pass for zero
    // bytes.
    unsigned char received = 0xff;
    EXPECT_EQ(::read(result[0], &received, 1), 1);
    ::close(result[0]);
    EXPECT_EQ(received, 0) << "the event reached a listener of another user";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child exits with 2 if it could not change user and with 3 if it could not bind or
    // listen.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LocalSocketServerTest, PeerOfAnotherUserIsClosedUnread) {
    // Served only for another user id: this process is then the stranger.
    LocalSocketServer strangers((dir / "other.sock").string(), ::getuid() + 1, queue);
    // A plain bool is enough because the test reads it only after drain() has waited for the
    // queue.
    bool delivered = false;
    strangers.setOnMessage([&delivered](std::string, std::shared_ptr<LocalSocketConnection>) { delivered = true; });
    ASSERT_TRUE(strangers.start());
    RawClient client((dir / "other.sock").string());
    ASSERT_TRUE(client.connected());
    // The server may close before the line is sent; either way nothing comes back.
    client.writeIfOpen("hello\n");
    EXPECT_EQ(client.readToEnd(), "");
    EXPECT_EQ(strangers.rejectedCount(), 1);
    drain();
    EXPECT_FALSE(delivered);
}

TEST_F(LocalSocketServerTest, ProcessOfNobodyIsClosedWithZeroBytes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as nobody";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // With an automatic reply set, a request that was wrongly accepted would be answered and show
    // up as received bytes.
    answerEveryRequestWith("secret reply");
    ASSERT_TRUE(server->start());
    // Let nobody reach the socket file, so that only the peer check stands in the way.
    ::chmod(dir.path().c_str(), 0711);
    ::chmod((dir / "Orbly").c_str(), 0711);
    ::chmod(path.c_str(), 0666);

    // No value means that the peer never ran as nobody, which must not be mistaken for zero bytes
    // received.
    const auto received = orbly::testing::bytesReceivedAs(*nobody, path, "hello\n");
    ASSERT_TRUE(received.has_value()) << "the peer could not run as nobody";
    EXPECT_EQ(*received, 0u) << "the peer of another user received data";
    EXPECT_EQ(server->rejectedCount(), 1);
    drain();
    EXPECT_TRUE(requests().empty());
}

TEST_F(LocalSocketServerTest, DeliversTheFirstLineOnce) {
    ASSERT_TRUE(server->start());
    {
        RawClient client(path);
        client.write("abc\ndef\n");
        ASSERT_TRUE(waitForRequests(1));
        connectionOf(0)->close();
        EXPECT_EQ(client.readToEnd(), "");
    }
    {
        // A request in pieces is put together.
        RawClient client(path);
        client.write("par");
        client.write("ts\nignored");
        ASSERT_TRUE(waitForRequests(2));
        // A reply is sent with a line end of its own, so an empty one still reaches the peer as
        // "\n".
        connectionOf(1)->reply("");
        EXPECT_EQ(client.readToEnd(), "\n");
    }
    {
        RawClient client(path);
        client.write("\n");
        ASSERT_TRUE(waitForRequests(3));
    }
    // Gives a wrongly delivered "def" or "ignored" the chance to show up before the list is
    // compared.
    drain();
    EXPECT_EQ(requests(), (std::vector<std::string>{"abc", "parts", ""}));
}

TEST_F(LocalSocketServerTest, LineCap) {
    answerEveryRequestWith("ok");
    ASSERT_TRUE(server->start());
    {
        RawClient client(path);
        // The cap counts the line without its line end, so exactly lineCap letters plus "\n" are
        // still accepted.
        client.write(std::string(LocalSocketServer::lineCap, 'x') + "\n");
        EXPECT_EQ(client.readToEnd(), "ok\n");
    }
    {
        RawClient client(path);
        // One byte over the cap and no line end: the server must close on the length alone,
        // because a line end never comes.
        client.write(std::string(LocalSocketServer::lineCap + 1, 'y'));
        EXPECT_EQ(client.readToEnd(), "");
    }
    drain();
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].size(), LocalSocketServer::lineCap);
}

TEST_F(LocalSocketServerTest, ClosedConnectionIgnoresRepliesAndRunsLateHandlersAtOnce) {
    ASSERT_TRUE(server->start());
    // Declared outside the block because the handler fires after the client in it has gone.
    std::promise<void> closedEarly;
    {
        RawClient client(path);
        client.write("wait for me\n");
        ASSERT_TRUE(waitForRequests(1));
        connectionOf(0)->onClose([&closedEarly](LocalSocketConnection&) { closedEarly.set_value(); });
    }
    // The peer went away while waiting: the close handler runs and a reply goes nowhere.
    ASSERT_EQ(closedEarly.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto connection = connectionOf(0);
    connection->reply("too late");
    connection->reply("twice");
    std::promise<std::uint64_t> lateHandler;
    // The connection is closed by now, so this handler has no later event to wait for and has to
    // be run on registration. It is handed the connection itself, as the equal ids show.
    connection->onClose([&lateHandler](LocalSocketConnection& closed) { lateHandler.set_value(closed.id()); });
    auto late = lateHandler.get_future();
    ASSERT_EQ(late.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(late.get(), connection->id());
}

TEST_F(LocalSocketServerTest, ClientWaitsOnlyWhenAskedTo) {
    answerEveryRequestWith("answer");
    ASSERT_TRUE(server->start());
    // No timeout and a timeout of 0 both mean send and leave, even though the server answers every
    // request. A client may be back before its request was handled, hence the wait for all three
    // below.
    EXPECT_EQ(LocalSocketClient::send("no wait", path, std::nullopt), std::nullopt);
    EXPECT_EQ(LocalSocketClient::send("zero", path, 0.0), std::nullopt);
    EXPECT_EQ(LocalSocketClient::send("wait", path, 30.0), "answer");
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(requests(), (std::vector<std::string>{"no wait", "zero", "wait"}));

    // Connection ids count up from 1.
    EXPECT_EQ(connectionOf(0)->id(), 1u);
    EXPECT_EQ(connectionOf(2)->id(), 3u);
}

TEST_F(LocalSocketServerTest, ClientGivesUpAtOnceWhenTheServerCloses) {
    ASSERT_TRUE(server->start());
    // The client would wait 600 seconds and the test waits 60, so a result in time can only come
    // from the close, not from the client's timeout.
    auto waiting = std::async(std::launch::async, [this] { return LocalSocketClient::send("q", path, 600.0); });
    ASSERT_TRUE(waitForRequests(1));
    connectionOf(0)->close();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), std::nullopt);
}

TEST_F(LocalSocketServerTest, StoppingEndsWaitingClients) {
    ASSERT_TRUE(server->start());
    auto waiting = std::async(std::launch::async, [this] { return LocalSocketClient::send("q", path, 600.0); });
    ASSERT_TRUE(waitForRequests(1));
    std::promise<void> closed;
    // Registered before stop(), so the test sees both ends of the shutdown: the client's wait ends
    // and the server's side of the connection reports its close.
    connectionOf(0)->onClose([&closed](LocalSocketConnection&) { closed.set_value(); });
    server->stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), std::nullopt);
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

TEST_F(LocalSocketServerTest, ClientGivesUpOnLateReplies) {
    ASSERT_TRUE(server->start());
    // Nobody answers: the wait ends at the timeout.
    EXPECT_FALSE(LocalSocketClient::send("late", path, 0.2).has_value());
    EXPECT_FALSE(LocalSocketClient::send("x", (dir / "absent.sock").string(), 30.0).has_value());
}

TEST(LocalSocketClient, GivesUpOnAReplyWithoutLineEnd) {
    // A peer that streams bytes without a line end and keeps the connection open: the
    // client stops once it holds more than the cap, long before its timeout.
    TempDir dir;
    const std::string path = (dir / "stream.sock").string();
    const int listener = plainListener(path, 1);
    std::thread peer([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        // Two read chunks beyond the cap, so the client's buffer passes it even when it reads
        // chunk by chunk.
        const std::string flood(LocalSocketClient::lineCap + 2 * LocalSocketClient::readChunk, 'r');
        ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
        char sink[4096];
        // Takes in the request and then blocks until the client closes. The peer never ends the
        // connection first, so end of input cannot be what makes the client give up.
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        ::close(fd);
    });
    auto reply = std::async(std::launch::async, [&path] { return LocalSocketClient::send("q", path, 600.0); });
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(reply.get().has_value());
    peer.join();
    ::close(listener);
}

TEST(LocalSocketClient, AppThatStopsAcceptingDoesNotHoldTheClient) {
    // A listener that never accepts, its backlog full: the app is hung. The hook must give
    // up on its own rather than wait for the agent to kill it.
    TempDir dir;
    const std::string path = (dir / "hung.sock").string();
    const int listener = plainListener(path, 0);
    const auto address = *LocalSocketPath::makeAddress(path);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so connect fails as soon as the backlog is full; a blocking socket would
        // hang here just as the client under test might. Even a backlog of 0 can let some
        // connections queue, so the loop goes on until one is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the backlog never filled";

    // Sending without waiting for a reply must still limit the time spent on connecting.
    auto sent = std::async(std::launch::async, [&path] { return LocalSocketClient::send("q", path, std::nullopt); });
    const bool finished = sent.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!finished) {
        // Frees the blocked connect so the test can end.
        ::close(listener);
    }
    EXPECT_TRUE(finished) << "the client waited for a hung app";
    EXPECT_EQ(sent.get(), std::nullopt);
    for (const int fd : queued) {
        ::close(fd);
    }
    // On the other path the listener is closed already. Closing the number twice could hit a
    // descriptor that was opened in between.
    if (finished) {
        ::close(listener);
    }
}

TEST_F(LocalSocketServerTest, DestroyingTheServerStopsIt) {
    ASSERT_TRUE(server->start());
    server.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(LocalSocketClient::send("x", path, 1.0), std::nullopt);
}

// Lowers the process's descriptor limit to the lowest free descriptor, so that nothing can
// open another one, until it goes.
class NoFreeDescriptors {
public:
    // open returns the lowest free number, and RLIMIT_NOFILE is one above the highest number
    // allowed. If 9 is the lowest free one, a limit of 9 leaves 0 to 8, all in use, and the next
    // open fails. Descriptors that are already open keep working.
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        // Starts from the saved values so that only the soft limit changes; with the hard limit
        // kept, the destructor may raise the soft one again.
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest);
        // A failed open gives -1, which would turn into a huge limit, so it counts as not ok and
        // nothing is set.
        ok_ = lowest >= 0 && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~NoFreeDescriptors() {
        if (ok_) {
            ::setrlimit(RLIMIT_NOFILE, &saved_);
        }
    }
    // A copy would put the saved limit back when it went, while the first object still relies on
    // the lowered one.
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// Out of descriptors, the server leaves the listening socket alone for a moment instead of
// trying it again at once (which spins a core while the peer waits), says so once, and
// serves the waiting peer when it looks again after descriptors came free.
TEST(LocalSocketServerDescriptors, OutOfDescriptorsBacksOffAndLogsOnce) {
    TempDir dir;
    const std::string path = (dir / "Orbly" / "orbly.sock").string();
    const auto clock = std::make_shared<ManualClock>(100.0, 1e9);
    // The queue runs on the manual clock, so the back-off ends when the test advances the clock
    // and not with real time.
    const auto queue = std::make_shared<SerialQueue>("orbly.socket", clock);
    LocalSocketServer server(path, ::getuid(), queue);
    std::atomic<int> requests{0};
    server.setOnMessage([&requests](std::string, std::shared_ptr<LocalSocketConnection> connection) {
        ++requests;
        connection->reply("ok");
    });

    std::mutex mutex;
    std::condition_variable logged;
    std::vector<std::string> lines;
    // The sink captures locals of this test by reference, so the previous one is kept and put back
    // at the end, after the server has stopped.
    const LogSink previous = setLogSink([&](LogLevel, std::string_view, std::string_view message) {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
        logged.notify_all();
    });
    const auto lineCount = [&] {
        std::lock_guard lock(mutex);
        return lines.size();
    };

    ASSERT_TRUE(server.start());
    // The peer's socket is made first; connecting needs no new descriptor.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    const auto address = *LocalSocketPath::makeAddress(path);
    std::string first;
    {
        // The limit comes after the server has started and the peer's socket exists, as both need
        // descriptors. The kernel completes the connect through the backlog, so the first thing to
        // fail is the server's accept.
        NoFreeDescriptors limit;
        ASSERT_TRUE(limit.ok());
        ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address.address), address.length), 0);
        ASSERT_EQ(::send(peer, "hello\n", 6, MSG_NOSIGNAL), 6);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(logged.wait_for(lock, std::chrono::seconds(30), [&] { return !lines.empty(); }))
            << "accepting without descriptors was not noticed";
        // Copied while the lock is held. The block then ends and lifts the limit before the
        // message is examined.
        first = lines[0];
    }
    EXPECT_NE(first.find("cannot accept connections on " + path), std::string::npos) << first;
    EXPECT_NE(first.find("accept4: Too many open files"), std::string::npos) << first;

    // Descriptors are free again, but the listening socket rests until the queue's clock
    // passes the back-off: nothing is due, and the peer has not been served.
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(requests.load(), 0);
    // Moving the clock makes the retry due; the next wait lets the queue run it and accept the
    // peer, which has been in the backlog all along.
    clock->advance(LocalSocketServer::acceptBackoff);
    ASSERT_TRUE(queue->waitUntilIdle());

    std::string reply;
    char chunk[64];
    for (;;) {
        pollfd waiter{peer, POLLIN, 0};
        // Limits each wait to 30 seconds, so a server that never serves the peer fails the test
        // instead of blocking read forever.
        if (::poll(&waiter, 1, 30'000) <= 0) {
            break;
        }
        const ssize_t got = ::read(peer, chunk, sizeof chunk);
        // 0 means that the server closed the connection after its reply, which ends the loop with
        // the whole answer collected.
        if (got <= 0) {
            break;
        }
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(peer);
    EXPECT_EQ(reply, "ok\n");
    EXPECT_EQ(requests.load(), 1);
    // Still one line after the failure, the back-off and the recovery: neither the retry nor the
    // return to normal adds another.
    EXPECT_EQ(lineCount(), 1u);
    server.stop();
    setLogSink(previous);
}

}  // namespace
}  // namespace orbly
