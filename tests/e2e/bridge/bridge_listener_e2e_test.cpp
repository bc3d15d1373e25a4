/*
 * Runs a real BridgeListener on a Unix socket in a temporary folder and lets a separately started
 * peer program connect to it. Peers act out steps given on their command line and report each
 * event as an output line, while a probe records the messages and closes the listener hands to its
 * owner. Tests therefore compare both ends: what the peer saw and what the owner heard. Work
 * inside the listener runs on its queue, so a test waits for a message, a close, a peer check or
 * an idle queue before it asserts that something did not happen. After each test the captured log
 * lines are searched for the code and the sender.
 */
#include "app/mailcodes/bridge_listener.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/log.h"
#include "kit/foundation/serial_queue.h"
#include "platform/peer/linux_peer_verifier.h"
#include "tests/support/bridge_listener_probe.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Handed to posix_spawn, so a peer runs with the environment of the test process.
extern char** environ;

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::BridgeListenerProbe;
using testing::TempDir;

// Unusual enough that finding it in a log line means a leak, which TearDown looks for.
constexpr char kCode[] = "Q7Z4K9";
// Must equal the sender the test peer writes into its code messages, or the delivery check and the
// log search would look for the wrong text.
constexpr char kSender[] = "Peer Sender";
// A peer step of the form code=ID:CODE, here with the id 0123abcd-4567.
const std::string kCodeStep = std::string("code=0123abcd-4567:") + kCode;

// Every log line of the process while a test runs: none may carry a code or a sender.
class LogCapture {
public:
    // Qt takes a plain function pointer, so its lambda cannot capture this and goes through
    // instance_ instead. That must be set before the handler is installed, and it limits the
    // process to one capture at a time.
    LogCapture() {
        instance_ = this;
        previousQt_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            instance_->add(text.toStdString());
        });
        previousSink_ = setLogSink([this](LogLevel, std::string_view, std::string_view text) { add(std::string(text)); });
    }
    // Both handlers go back before instance_ is cleared; in the other order a Qt message arriving
    // in between would be added through a null pointer.
    ~LogCapture() {
        setLogSink(previousSink_);
        qInstallMessageHandler(previousQt_);
        instance_ = nullptr;
    }
    // Locked because a line may be logged on a thread other than the test's.
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    // Returns a copy, so the caller can walk it while further lines are still being added.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static inline LogCapture* instance_ = nullptr;
    QtMessageHandler previousQt_ = nullptr;
    LogSink previousSink_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The real peer check, telling the test which descriptors it was asked about.
class WatchedVerifier final : public platform::PeerVerifier {
public:
    explicit WatchedVerifier(fs::path trusted) : inner_(std::move(trusted)) {}

    // Records the descriptor for admitted and refused peers alike. A waiter can wake before the
    // listener has acted on the verdict, which is why tests also wait for the queue to go idle
    // before counting connections.
    std::expected<void, platform::PeerRefusal> verify(int fd) const override {
        auto verdict = inner_.verify(fd);
        std::lock_guard lock(mutex_);
        checked_.push_back(fd);
        changed_.notify_all();
        return verdict;
    }
    // Waits for the check of the n-th peer (from 1); its descriptor.
    std::optional<int> waitForCheck(std::size_t n) const {
        // n must be at least 1, since the result is read from index n - 1. A check that has
        // already happened satisfies the wait at once.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return checked_.size() >= n; })) {
            return std::nullopt;
        }
        return checked_[n - 1];
    }
    std::size_t checks() const {
        std::lock_guard lock(mutex_);
        return checked_.size();
    }

private:
    platform::LinuxPeerVerifier inner_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Descriptors in order of checking, never removed. The system reuses numbers after a close, so
    // the same value can appear twice for different peers.
    mutable std::vector<int> checked_;
};

// One run of the test peer: its standard input stays open until finish, its standard
// output is read line by line.
class PeerProcess {
public:
    // Starts command[0] with its standard input and output on two pipes. It must be a path,
    // because posix_spawn does not search PATH.
    PeerProcess(const std::vector<std::string>& command) {
        int in[2];
        int out[2];
        // Close-on-exec keeps the test's pipe ends out of this peer and of others started later. A
        // stray copy of the write end would stop a peer from ever seeing the end of its input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates on 0 and 1 do not inherit close-on-exec, so these two survive into the
        // peer.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (const auto& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << command[0];
            // Without a child, finish must not wait and the destructor must not signal, and both
            // decide by pid_.
            pid_ = -1;
        }
    }
    ~PeerProcess() {
        // A peer still in the middle of a step would make finish wait, so it is killed first.
        // After an earlier finish pid_ is -1 and nothing is signalled, even if the number now
        // belongs to another process.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
        }
        // Reaps the child, including one just killed, and closes the input pipe.
        finish();
        ::close(output_);
    }
    // A copy would own the same child and descriptors and would close and reap them twice.
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next line of output; nothing at its end or after a generous wait.
    std::optional<std::string> line() {
        // Serves buffered text before reading again, since one read may bring several lines: after
        // "connected\nsent 50\n" the second call returns "sent 50" without touching the pipe. The
        // 30 s limit starts anew for each read, and text without a final newline is not returned
        // when the output ends.
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd waiter{output_, POLLIN, 0};
            if (::poll(&waiter, 1, 30'000) <= 0) {
                return std::nullopt;
            }
            char chunk[4096];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // The next line that starts with `prefix`, skipping the others.
    std::optional<std::string> lineStartingWith(const std::string& prefix) {
        // Skipped lines are consumed, so ask for prefixes in the order the peer prints them.
        while (auto next = line()) {
            if (next->starts_with(prefix)) {
                return next;
            }
        }
        return std::nullopt;
    }
    // The peer's wait-input step ends at a newline, so the text needs one.
    void tell(const std::string& text) {
        [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
    }
    // Ends its input and waits for it; its exit status, or -1.
    int finish() {
        // The end of input is what releases a peer in its hold or stop-reading step. The wait
        // below has no limit, so the peer's remaining steps must be able to end by themselves.
        // Further calls return the stored status.
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (pid_ <= 0) {
            return status_;
        }
        int status = 0;
        // A peer ended by a signal has no exit code and leaves the status at -1.
        if (::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) {
            status_ = WEXITSTATUS(status);
        }
        pid_ = -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int status_ = -1;
    std::string buffer_;
};

const fs::path kPeerProgram = BRIDGE_TEST_PEER;

class BridgeListenerEndToEnd : public ::testing::Test {
protected:
    // The listener goes first, so that whatever it logs while shutting down is searched too.
    void TearDown() override {
        listener.reset();
        for (const auto& line : logs.lines()) {
            EXPECT_EQ(line.find(kCode), std::string::npos) << line;
            EXPECT_EQ(line.find(kSender), std::string::npos) << line;
        }
    }

    // A started listener checking peers against `trusted`; a null clock is the real one.
    void startListener(const fs::path& trusted, std::shared_ptr<const Clock> useClock) {
        // A new verifier for each start makes the check count begin at zero again.
        verifier = std::make_shared<WatchedVerifier>(trusted);
        listener = std::make_unique<BridgeListener>(path, BridgeListener::Options{verifier, std::move(useClock), {}});
        probe.clear();
        // Attached before the start, so no early message or close is missed.
        probe.attach(*listener);
        const auto started = listener->start();
        ASSERT_TRUE(started) << started.error().description().toStdString();
    }

    std::vector<std::string> peerCommand(const fs::path& program, std::vector<std::string> steps) const {
        // The peer expects the socket path as its first argument and its steps after it.
        std::vector<std::string> command{program.string(), path};
        command.insert(command.end(), steps.begin(), steps.end());
        return command;
    }
    std::unique_ptr<PeerProcess> runPeer(std::vector<std::string> steps, const fs::path& program = kPeerProgram) {
        return std::make_unique<PeerProcess>(peerCommand(program, std::move(steps)));
    }

    // A copy of the test peer in the temporary folder with the given mode.
    fs::path copyOfPeer(const std::string& name, mode_t mode) {
        // The mode is set by chmod afterwards, which the umask does not touch; the write bits of
        // 0775 and 0757 therefore really reach the file.
        const fs::path copy = dir / name;
        fs::copy_file(kPeerProgram, copy, fs::copy_options::overwrite_existing);
        ::chmod(copy.c_str(), mode);
        return copy;
    }

    // Declared first, so it captures before the other members exist and is destroyed after them.
    LogCapture logs;
    TempDir dir;
    std::string path = (dir / "Orbly" / "bridge.sock").string();
    // Time stands still until a test advances it, so a slow machine cannot run into the greeting
    // deadline by accident.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);
    std::shared_ptr<WatchedVerifier> verifier;
    std::unique_ptr<BridgeListener> listener;
    BridgeListenerProbe probe;
};

// Admitted: the hello arrives and the peer gets the answer. Refused: the peer's hello is
// never read, it receives nothing and the owner hears nothing.
TEST_F(BridgeListenerEndToEnd, PeerCheckAdmitsOnlyTheTrustedProgram) {
    // The copies hold the same bytes as the peer program, so a different verdict can come only
    // from the file's path, identity or mode.
    const fs::path copy = copyOfPeer("copy-of-peer", 0755);
    const fs::path groupWritable = copyOfPeer("group-writable-peer", 0775);
    const fs::path othersWritable = copyOfPeer("others-writable-peer", 0757);
    const fs::path link = dir / "link-to-peer";
    fs::create_symlink(kPeerProgram, link);
    const passwd* nobody = ::getpwnam("nobody");
    // Switching users needs root and an existing nobody account; without either, that one case is
    // skipped.
    const bool asRoot = ::getuid() == 0 && nobody != nullptr;

    const struct {
        const char* name;
        fs::path trusted;
        fs::path program;
        bool asNobody;
        bool admitted;
    } cases[] = {
        {"the named program", kPeerProgram, kPeerProgram, false, true},
        {"started through a link", kPeerProgram, link, false, true},
        {"a copy that is named itself", copy, copy, false, true},
        {"another program named", "/bin/sh", kPeerProgram, false, false},
        {"nothing named", "", kPeerProgram, false, false},
        {"a relative path named", kPeerProgram.relative_path(), kPeerProgram, false, false},
        {"run from a copy elsewhere", kPeerProgram, copy, false, false},
        {"the named file writable by its group", groupWritable, groupWritable, false, false},
        {"the named file writable by others", othersWritable, othersWritable, false, false},
        {"run as nobody", kPeerProgram, kPeerProgram, true, false},
    };
    for (const auto& c : cases) {
        if (c.asNobody && !asRoot) {
            std::cout << "skipped (needs root): " << c.name << "\n";
            continue;
        }
        // The trusted path is fixed when the verifier is built, so every case gets its own
        // listener.
        startListener(c.trusted, clock);
        std::vector<std::string> command = peerCommand(c.program, {"hello", "expect=1"});
        if (c.asNobody) {
            // nobody may reach the socket; only the peer check stands in its way.
            ::chmod(dir.path().c_str(), 0711);
            ::chmod((dir / "Orbly").c_str(), 0711);
            ::chmod(path.c_str(), 0666);
            // Put in front of the peer's command, which follows the "--". setpriv replaces itself
            // with the peer, so the pid and the pipes still belong to the peer.
            command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                             "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"});
        }
        PeerProcess peer(command);
        if (c.admitted) {
            ASSERT_TRUE(probe.waitForMessages(1)) << c.name;
            const auto [fd, hello] = probe.messages().front();
            ASSERT_NE(hello.asHello(), nullptr) << c.name;
            listener->send(BridgeMessage::status(BridgeState::pending), fd);
            // The length counts the payload's bytes: 41 for "pending", and 40 for the same text
            // with "paired".
            EXPECT_EQ(peer.lineStartingWith("frame"), R"(frame 41 {"state":"pending","type":"status","v":1})") << c.name;
            EXPECT_EQ(peer.finish(), 0) << c.name;
        } else {
            // The first nine characters cover the byte count and leave out the elapsed seconds,
            // which vary. A missing line becomes an empty string and fails the comparison.
            EXPECT_EQ(peer.lineStartingWith("closed").value_or("").substr(0, 9), "closed 0 ") << c.name;
            // The peer exits with 4 when the listener closes while it still expects a frame.
            EXPECT_EQ(peer.finish(), 4) << c.name;
            ASSERT_TRUE(listener->queue()->waitUntilIdle());
            EXPECT_TRUE(probe.messages().empty()) << c.name;
            EXPECT_TRUE(probe.closes().empty()) << c.name;
            EXPECT_EQ(listener->connectionCount(), 0u) << c.name;
        }
        // Gives up the socket path before the next case starts a listener on it.
        listener.reset();
    }
}

// An upgrade replaces the program's file: the copy still running from before is refused
// on its next connection.
TEST_F(BridgeListenerEndToEnd, OldCopyStillRunningAfterAnUpgradeIsRefused) {
    const fs::path program = copyOfPeer("mail", 0755);
    startListener(program, clock);
    PeerProcess peer(peerCommand(program, {"hello", "expect=1", "wait-input", "reconnect", "hello", "drain"}));
    ASSERT_TRUE(probe.waitForMessages(1));
    listener->send(BridgeMessage::status(BridgeState::paired), probe.messages().front().first);
    ASSERT_TRUE(peer.lineStartingWith("frame"));

    // Written under another name and then renamed, because a running executable cannot be
    // overwritten in place. The running peer keeps the old file while the path now leads to the
    // new one.
    const fs::path upgrade = copyOfPeer("mail.new", 0755);
    fs::rename(upgrade, program);
    // Sent after the rename, so the second connection is certain to be checked against the
    // replaced file.
    peer.tell("go\n");
    EXPECT_EQ(peer.lineStartingWith("closed").value_or("").substr(0, 9), "closed 0 ");
    // Here the peer is draining, and a close during drain counts as a finished step, hence 0.
    EXPECT_EQ(peer.finish(), 0);
    // Shows that the second connection got as far as the peer check and was refused there.
    ASSERT_TRUE(verifier->waitForCheck(2));
    EXPECT_EQ(probe.messages().size(), 1u);
}

// One listener serves all the cases. Without an accepted hello the owner gets neither a message
// nor a close; after one it gets exactly one close, whichever side ended the connection. The app
// name must match in case as well, so "Parcelle" fails. In the raw steps the bytes 00 00 10 00 are
// a big-endian length, 0x10 << 8 = 4096, and no payload follows, so the listener has to refuse on
// the header alone.
TEST_F(BridgeListenerEndToEnd, ConnectionsMustBeginWithTheMailAppsHello) {
    const struct {
        const char* name;
        std::vector<std::string> steps;
        // The messages the owner gets, by type, in order.
        std::vector<QString> delivered;
        // True where the listener itself ends a connection whose hello was already delivered.
        bool reported;
    } cases[] = {
        {"a code first", {kCodeStep, "drain"}, {}, false},
        {"a hello of \"Parcelle\"", {"hello=Parcelle", "drain"}, {}, false},
        {"a hello of another app", {"hello=orbly", "drain"}, {}, false},
        {"a hello split over two reads", {"split=hello", "hold"}, {"hello"}, false},
        {"a hello and a code in one read", {"hello+" + kCodeStep, "hold"}, {"hello", "code"}, false},
        {"a header of 4096 bytes after the hello", {"hello", "raw=00001000", "drain"}, {"hello"}, true},
        {"a header of 4096 bytes first", {"raw=00001000", "drain"}, {}, false},
    };
    startListener(kPeerProgram, clock);
    for (const auto& c : cases) {
        probe.clear();
        const auto peer = runPeer(c.steps);
        // In these cases the listener closes, so the peer's own report is awaited. In the others
        // the peer holds until finish ends its input, so the messages are awaited first and the
        // close afterwards.
        if (c.delivered.empty() || c.reported) {
            ASSERT_TRUE(peer->lineStartingWith("closed")) << c.name;
            peer->finish();
        } else {
            ASSERT_TRUE(probe.waitForMessages(c.delivered.size())) << c.name;
            peer->finish();
            ASSERT_TRUE(probe.waitForCloses(1)) << c.name;
        }
        ASSERT_TRUE(listener->queue()->waitUntilIdle());
        const auto messages = probe.messages();
        std::vector<QString> types;
        for (const auto& [fd, message] : messages) {
            types.push_back(message.type());
        }
        EXPECT_EQ(types, c.delivered) << c.name;
        // Null unless a second message came and it is a code, so the fields are compared just for
        // the row that sends one.
        if (const auto code = messages.size() > 1 ? messages[1].second.asCode() : nullptr) {
            EXPECT_EQ(code->code, kCode) << c.name;
            EXPECT_EQ(code->sender, kSender) << c.name;
        }
        EXPECT_EQ(probe.closes().size(), c.delivered.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(listener->connectionCount(), 0u) << c.name;
    }
}

TEST_F(BridgeListenerEndToEnd, SendBeforeTheHelloWritesNothingAndKeepsTheConnection) {
    startListener(kPeerProgram, clock);
    const auto peer = runPeer({"wait-input", "hello", "expect=1"});
    // The owner has heard nothing yet, so the descriptor has to come from the peer check.
    const auto fd = verifier->waitForCheck(1);
    ASSERT_TRUE(fd);
    listener->send(BridgeMessage::status(BridgeState::pending), *fd);
    // The early send is dealt with while the peer still waits for input. Had it been kept for
    // later, the peer would receive "pending" first and the frame comparison below would fail.
    ASSERT_TRUE(listener->queue()->waitUntilIdle());
    EXPECT_EQ(listener->connectionCount(), 1u);
    peer->tell("go\n");
    ASSERT_TRUE(probe.waitForMessages(1));
    listener->send(BridgeMessage::status(BridgeState::paired), *fd);
    // The first frame the peer ever gets is the one sent after its hello.
    EXPECT_EQ(peer->lineStartingWith("frame"), R"(frame 40 {"state":"paired","type":"status","v":1})");
    EXPECT_EQ(peer->finish(), 0);
}

TEST_F(BridgeListenerEndToEnd, SilentPeerIsClosedAtTheGreetingDeadline) {
    startListener(kPeerProgram, clock);
    const auto peer = runPeer({"drain"});
    ASSERT_TRUE(verifier->waitForCheck(1));
    // The connection must be set up before time moves, or its deadline would be counted from the
    // advanced clock.
    ASSERT_TRUE(listener->queue()->waitUntilIdle());
    // Stops 0.01 s short, where the connection must still be open; the next step reaches the
    // deadline itself.
    clock->advance(BridgeListener::greetingDeadline - 0.01);
    ASSERT_TRUE(listener->queue()->waitUntilIdle());
    EXPECT_EQ(listener->connectionCount(), 1u);
    clock->advance(0.01);
    EXPECT_EQ(peer->lineStartingWith("closed").value_or("").substr(0, 9), "closed 0 ");
    EXPECT_TRUE(probe.closes().empty());

    // The same on the real clock: the peer sees the end within 5 s, and not before 3 s.
    listener.reset();
    startListener(kPeerProgram, nullptr);
    const auto realPeer = runPeer({"drain"});
    const auto closed = realPeer->lineStartingWith("closed");
    ASSERT_TRUE(closed);
    // The seconds are the last word of the line: "closed 0 3.00" gives 3.00. The peer counts from
    // the moment its connect returned, so the lower bound below leaves a tenth of a second of
    // slack.
    const double seconds = std::stod(closed->substr(closed->rfind(' ') + 1));
    EXPECT_GE(seconds, 2.9);
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(probe.closes().empty());
}

TEST_F(BridgeListenerEndToEnd, FifthConnectionIsClosedEvenWhenTrusted) {
    startListener(kPeerProgram, clock);
    std::vector<std::unique_ptr<PeerProcess>> peers;
    for (int i = 0; i < 4; ++i) {
        // Each peer holds its connection until its input closes, so keeping the four objects alive
        // keeps four places taken.
        peers.push_back(runPeer({"hello", "hold"}));
    }
    ASSERT_TRUE(probe.waitForMessages(4));
    const auto fifth = runPeer({"hello", "drain"});
    EXPECT_EQ(fifth->lineStartingWith("closed").value_or("").substr(0, 9), "closed 0 ");
    ASSERT_TRUE(listener->queue()->waitUntilIdle());
    // Still four: the connection limit applies before the peer check, so the fifth peer is never
    // examined.
    EXPECT_EQ(verifier->checks(), 4u);
    EXPECT_EQ(probe.messages().size(), 4u);
    EXPECT_EQ(listener->connectionCount(), 4u);
}

TEST_F(BridgeListenerEndToEnd, StopReportsEveryConnectionAndRemovesTheSocket) {
    startListener(kPeerProgram, clock);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission and special bits, so any extra bit
    // fails.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(testing::modeOf(dir / "Orbly"), 0700);

    const auto greeted = runPeer({"hello", "drain"});
    ASSERT_TRUE(probe.waitForMessages(1));
    // This peer never says hello. Stop reports it all the same, unlike the greeting deadline,
    // which closes such a peer without a report.
    const auto silent = runPeer({"drain"});
    const auto silentFD = verifier->waitForCheck(2);
    ASSERT_TRUE(silentFD);
    ASSERT_TRUE(listener->queue()->waitUntilIdle());
    listener->stop();
    // Read straight after stop, without waiting: the closes must have been reported by the time it
    // returns.
    auto closes = probe.closes();
    // The order of the reports is not part of the check, so both lists are sorted.
    std::sort(closes.begin(), closes.end());
    std::vector<int> expected{probe.messages().front().first, *silentFD};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closes, expected);
    EXPECT_TRUE(greeted->lineStartingWith("closed"));
    EXPECT_TRUE(silent->lineStartingWith("closed"));
    // symlink_status does not follow links, so even a dangling link left at the path would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// On the real clock: the 50 retries 2 ms apart run for real.
TEST_F(BridgeListenerEndToEnd, PeerThatStopsReadingIsClosedAndReported) {
    startListener(kPeerProgram, nullptr);
    const auto peer = runPeer({"hello", "stop-reading"});
    ASSERT_TRUE(probe.waitForMessages(1));
    const int fd = probe.messages().front().first;
    BridgeCode code;
    code.id = QStringLiteral("0123abcd-4567");
    code.code = kCode;
    code.display = kCode;
    code.sender = kSender;
    code.expiresAt = 1'900'000'000;
    // Sends until the peer's small receive buffer and the socket's own buffering are full and the
    // listener gives up. The bound ends the loop if that never happens, and the wait below then
    // fails the test.
    for (int i = 0; i < 20000 && probe.closes().empty(); ++i) {
        listener->send(BridgeMessage::code(code), fd);
        // Lets the listener catch up after every 100 sends, at i = 99, 199 and so on, so work does
        // not pile up on its queue.
        if (i % 100 == 99) {
            ASSERT_TRUE(listener->queue()->waitUntilIdle());
        }
    }
    ASSERT_TRUE(probe.waitForCloses(1));
    EXPECT_EQ(probe.closes(), std::vector<int>{fd});
    // Ending the input releases the peer from stop-reading; 0 shows it stayed to the end and did
    // not fail by itself.
    EXPECT_EQ(peer->finish(), 0);
}

}  // namespace
}  // namespace orbly
