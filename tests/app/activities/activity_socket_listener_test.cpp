/*
 * Talks to a socket listener through real client connections and checks what each client reads
 * back, which requests reach the handler and when connections end. A request line goes over the
 * socket file to the listener, which turns it into a command and passes it, with a reply function,
 * to the fixture's handler; the reply comes back with a newline, and then the connection ends. The
 * handler runs on another thread than the test body, so the two share the recorded commands and
 * replies under one mutex. Deadlines follow a clock moved by hand: a test advances it, then waits
 * until the listener's queue is idle before it checks.
 */
#include "app/activities/activity_socket_listener.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"
#include "tests/support/raw_socket_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::RawClient;
using testing::TempDir;

// The id goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters. The line has no newline; callers add one when the case wants it.
std::string request(const std::string& id) {
    return R"({"action":"start","id":")" + id + R"("})";
}

// Reading the directory opens a descriptor of its own, which is counted too. Two counts taken this
// way can still be compared, since both include it.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A listener on a queue whose clock only the test moves; its handler records every
// command and answers "ok <id>" at once unless told to hold the replies.
class ActivitySocketListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is set before the listener opens, so no client of this fixture can get the
        // "not ready" answer.
        listener.setHandler([this](const CustomActivityCommand& command, const ActivitySocketListener::Reply& reply) {
            bool hold = false;
            {
                std::lock_guard lock(mutex);
                commands.push_back(command);
                replies.push_back(reply);
                // The flag is copied under the lock, and the reply is called after the lock is
                // released, so the listener's code doesn't run while the test's mutex is held.
                hold = holdReplies;
            }
            changed.notify_all();
            if (!hold) {
                reply(QStringLiteral("ok ") + command.id);
            }
        });
        ASSERT_TRUE(listener.open());
    }

    bool waitForCommands(std::size_t count) {
        std::unique_lock lock(mutex);
        // Commands that came before the call count as well, since the condition looks at the total
        // and not at new arrivals. The result is false after 30 seconds.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return commands.size() >= count; });
    }
    std::size_t commandCount() {
        std::lock_guard lock(mutex);
        return commands.size();
    }
    // Returns a copy, so the test calls the reply without holding the mutex. An index with no
    // command yet throws.
    ActivitySocketListener::Reply replyOf(std::size_t index) {
        std::lock_guard lock(mutex);
        return replies.at(index);
    }
    // Waits (generously) until the listener holds this many connections.
    bool waitForConnections(std::size_t count) {
        // 3000 rounds of 10 ms make about 30 seconds. The count must match exactly, so waiting for
        // 0 means that the listener has let go of every client.
        for (int i = 0; i < 3000; ++i) {
            if (listener.openConnections() == count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDir dir;
    std::string path = (dir / "Orbly" / "activity.sock").string();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1e9);
    // Members are built in the order they are declared, so the path and the clock must stay above
    // the listener that takes them.
    ActivitySocketListener listener{path, clock};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CustomActivityCommand> commands;
    std::vector<ActivitySocketListener::Reply> replies;
    bool holdReplies = false;
};

TEST_F(ActivitySocketListenerTest, OneRequestLinePerConnection) {
    // The limit counts the bytes before the newline: 4096 of them and a newline get as far as the
    // JSON check, while a 4097th byte is refused without waiting for a newline.
    const struct {
        const char* name;
        std::vector<std::string> writes;
        bool endInput;
        std::string reply;
        // How many commands this case adds, not the total so far.
        std::size_t handled;
    } cases[] = {
        {"one line", {request("a") + "\n"}, false, "ok a\n", 1},
        {"in pieces", {R"({"action":"st)", R"(art","id":"b"})", "\n"}, false, "ok b\n", 1},
        {"two lines in one write", {request("c") + "\n" + request("d") + "\n"}, false, "ok c\n", 1},
        {"no newline, then the end of input", {request("e")}, true, "ok e\n", 1},
        {"the end of input after the line", {request("f") + "\n"}, true, "ok f\n", 1},
        {"exactly the limit, then a newline", {std::string(4096, 'x'), "\n"}, false,
         "error: expected one line of JSON\n", 0},
        {"one byte over the limit", {std::string(4096, 'x'), "x"}, false, "error: request too long\n", 0},
        {"over the limit at the end of input", {std::string(4097, 'x')}, true, "error: request too long\n", 0},
        {"not UTF-8", {"{\"id\":\"\xff\xfe\"}\n"}, false, "error: request isn't UTF-8\n", 0},
        {"not a JSON object", {"[1]\n"}, false, "error: expected one line of JSON\n", 0},
        {"unknown action", {R"({"action":"jump","id":"g"})" "\n"}, false,
         "error: unknown action 'jump' (start, update, progress, end)\n", 0},
        {"nothing, then the end of input", {}, true, "", 0},
    };
    // One listener serves all the cases, so the expected count is a running total: 1 after the
    // first case, 2 after the second, and still 5 after the refused ones.
    std::size_t handled = 0;
    for (const auto& c : cases) {
        RawClient client(path);
        ASSERT_TRUE(client.connected()) << c.name;
        for (const auto& bytes : c.writes) {
            client.write(bytes);
        }
        if (c.endInput) {
            client.shutdownWrite();
        }
        // Reading to the end also proves that the listener closes the connection by itself. With
        // two lines in one write, the second gets neither an answer nor a command.
        EXPECT_EQ(client.readToEnd(), c.reply) << c.name;
        handled += c.handled;
        EXPECT_EQ(commandCount(), handled) << c.name;
    }
    EXPECT_TRUE(waitForConnections(0));
}

TEST_F(ActivitySocketListenerTest, SilentClientIsClosedAtTheDeadlineWithoutReply) {
    RawClient silent(path);
    ASSERT_TRUE(waitForConnections(1));
    // Stops just short of the deadline. The idle wait lets the queue run whatever the new time
    // made due, so the connection still being open is a real result and not a race.
    clock->advance(ActivitySocketListener::deadline - 0.01);
    ASSERT_TRUE(listener.queue()->waitUntilIdle());
    EXPECT_EQ(listener.openConnections(), 1u);
    EXPECT_FALSE(silent.hasInput());
    clock->advance(0.01);
    ASSERT_TRUE(listener.queue()->waitUntilIdle());
    EXPECT_EQ(silent.readToEnd(), "");
    EXPECT_EQ(commandCount(), 0u);
}

// The deadline closes a connection whose reply never came; the late reply must not reach
// the next connection, which is likely to get the same descriptor number.
TEST_F(ActivitySocketListenerTest, LateReplyNeverReachesANewerConnection) {
    // Set before a client connects, so that the first command already finds its reply held.
    holdReplies = true;
    RawClient first(path);
    first.write(request("first") + "\n");
    ASSERT_TRUE(waitForCommands(1));
    clock->advance(ActivitySocketListener::deadline);
    ASSERT_TRUE(listener.queue()->waitUntilIdle());
    EXPECT_EQ(first.readToEnd(), "");

    RawClient second(path);
    second.write(request("second") + "\n");
    ASSERT_TRUE(waitForCommands(2));
    // The late reply is sent first: if it went out on a reused descriptor, the second client would
    // read "late" ahead of its own answer.
    replyOf(0)(QStringLiteral("late"));
    replyOf(1)(QStringLiteral("ok second"));
    EXPECT_EQ(second.readToEnd(), "ok second\n");
}

TEST_F(ActivitySocketListenerTest, CloseDropsPendingRepliesAndTheSocketFile) {
    holdReplies = true;
    RawClient waiting(path);
    waiting.write(request("w") + "\n");
    ASSERT_TRUE(waitForCommands(1));
    listener.close();
    EXPECT_EQ(waiting.readToEnd(), "");
    // Looks at the path itself without following a link, so a dangling link left behind would fail
    // the check too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    // The handler's reply function outlives the connection, and calling it after the close must do
    // nothing. The queue still has to run and become idle.
    replyOf(0)(QStringLiteral("ok w"));
    ASSERT_TRUE(listener.queue()->waitUntilIdle());
    EXPECT_FALSE(RawClient(path).connected());
}

TEST(ActivitySocketListener, AnswersNotReadyUntilAHandlerIsSet) {
    TempDir dir;
    const std::string path = (dir / "activity.sock").string();
    ActivitySocketListener listener(path);
    ASSERT_TRUE(listener.open());
    // Only the owner may read or write the socket file.
    EXPECT_EQ(testing::modeOf(path), 0600);
    RawClient client(path);
    client.write(request("x") + "\n");
    EXPECT_EQ(client.readToEnd(), "error: not ready\n");
}

TEST_F(ActivitySocketListenerTest, ParallelClientsAreAllAnsweredAndLeaveNoDescriptors) {
    // One exchange first, so that everything the listener keeps for its life is open.
    {
        RawClient warm(path);
        warm.write(request("warm") + "\n");
        ASSERT_EQ(warm.readToEnd(), "ok warm\n");
    }
    // The warm-up connection must be gone before the count, or its descriptor would raise the
    // baseline.
    ASSERT_TRUE(waitForConnections(0));
    const std::size_t before = openDescriptors();

    constexpr int clients = 64;
    // Sized up front and not resized later, so each thread can write its own element without a
    // lock. The joins below make the results visible to the test.
    std::vector<std::optional<std::string>> received(clients);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([this, i, &received] {
            RawClient client(path);
            client.writeIfOpen(request("c" + std::to_string(i)) + "\n");
            received[static_cast<std::size_t>(i)] = client.readToEnd();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < clients; ++i) {
        EXPECT_EQ(received[static_cast<std::size_t>(i)], "ok c" + std::to_string(i) + "\n") << i;
    }
    // A client sees the end of its connection before the listener has necessarily dropped it, so
    // the descriptors are counted after this wait.
    ASSERT_TRUE(waitForConnections(0));
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace orbly
