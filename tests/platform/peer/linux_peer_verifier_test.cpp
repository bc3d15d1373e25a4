/*
 * Checks whom LinuxPeerVerifier admits on a connected Unix socket, and which refusal it gives the
 * rest. The fixture forks a child that connects to its listener, passes back the accepted
 * descriptor, and keeps the child alive on a pipe until the test lets it go. It holds one peer at
 * a time, so a peer has to be ended before the next is started. One test skips itself as root and
 * another needs root, so no single run covers them both.
 */
#include "platform/peer/linux_peer_verifier.h"

#include "tests/support/raw_socket_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace orbly::platform {

// gtest finds this by argument-dependent lookup, so it has to stay out of the anonymous namespace
// below; failures then print the refusal's text instead of raw bytes.
void PrintTo(PeerRefusal refusal, std::ostream* out) {
    *out << toString(refusal);
}

namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A listening socket and peers that are forked children of this test: their running
// image is the test program itself.
class PeerVerifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sun_family = AF_UNIX;
        // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
        // NUL-terminated.
        std::strncpy(address.sun_path, (dir / "peer.sock").c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The backlog lets a peer's connect complete before accept4 is called, which is why
        // startPeer can wait for the peer first and accept afterwards.
        ASSERT_EQ(::listen(listener, 4), 0);
    }
    void TearDown() override {
        endPeer();
        ::close(listener);
    }

    // Forks a peer that connects (as `user` when given, non-dumpable when asked) and stays
    // until endPeer; returns the accepted descriptor.
    int startPeer(const passwd* user = nullptr, bool dumpable = true) {
        // The peer reports on ready that it has connected; it then blocks on holdPipe until the
        // parent closes the write end.
        int ready[2];
        int holdPipe[2];
        if (::pipe(ready) != 0 || ::pipe(holdPipe) != 0) {
            return -1;
        }
        peer = ::fork();
        if (peer == 0) {
            // Only async-signal-safe calls from here on.
            ::close(ready[0]);
            ::close(holdPipe[1]);
            // The switch comes before connect because the kernel records a peer's credentials at
            // the moment it connects.
            if (user && !testing::becomeUser(*user)) {
                ::_exit(2);
            }
            // Follows the user switch, as a change of credentials can reset the dumpable flag.
            if (!dumpable && ::prctl(PR_SET_DUMPABLE, 0) != 0) {
                ::_exit(4);
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::_exit(3);
            }
            const char one = 1;
            [[maybe_unused]] const auto written = ::write(ready[1], &one, 1);
            char byte;
            // Read returns 0 once no write end is open. The child closed its own copy above; with
            // that still open it would wait forever.
            while (::read(holdPipe[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(holdPipe[0]);
        hold = holdPipe[1];
        char byte = 0;
        // The parent has closed its copy of the write end, so a child that exits early gives end
        // of file here instead of a hang.
        const bool connected = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // peer and hold stay set on this path, so endPeer still reaps the child.
        if (!connected) {
            return -1;
        }
        accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return accepted;
    }
    // Lets the peer end and reaps it.
    void endPeer() {
        // The pipe must be closed before waitpid, or both processes would wait for each other.
        // Each member goes back to -1, so TearDown may call this again after a test already has.
        if (hold >= 0) {
            ::close(hold);
            hold = -1;
        }
        if (peer > 0) {
            ::waitpid(peer, nullptr, 0);
            peer = -1;
        }
        if (accepted >= 0) {
            ::close(accepted);
            accepted = -1;
        }
    }

    static fs::path ownProgram() { return fs::read_symlink("/proc/self/exe"); }

    // A copy of this test program with the given mode.
    fs::path copyOfProgram(const std::string& name, fs::perms mode) {
        const fs::path copy = dir / name;
        fs::copy_file(ownProgram(), copy);
        // Set after the copy, so the mode is exactly the one asked for, whatever the umask.
        fs::permissions(copy, mode);
        return copy;
    }

    TempDir dir;
    sockaddr_un address{};
    int listener = -1;
    pid_t peer = -1;
    // Write end of the pipe that keeps the peer alive; closing it lets the peer exit.
    int hold = -1;
    int accepted = -1;
};

// Mode 0755: everybody may read and run the file, but writing is left to the owner. The writable
// cases below add one bit to it.
constexpr auto kOwnerOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;

// The peer is the same in every case and only the trusted path changes. A link to the program is
// admitted while a copy with the same bytes is refused, so what counts is the file, not its path
// or content.
TEST_F(PeerVerifierTest, AdmitsOnlyTheTrustedProgramItself) {
    fs::create_symlink(ownProgram(), dir / "link-to-program");
    const struct {
        const char* name;
        fs::path trusted;
        std::optional<PeerRefusal> refusal;
    } cases[] = {
        {"the program", ownProgram(), std::nullopt},
        {"a link to the program", dir / "link-to-program", std::nullopt},
        {"nothing configured", "", PeerRefusal::noTrustedProgram},
        {"a relative path", ownProgram().relative_path(), PeerRefusal::noTrustedProgram},
        {"a missing file", dir / "missing", PeerRefusal::noTrustedProgram},
        {"another program", "/bin/sh", PeerRefusal::otherProgram},
        {"a copy elsewhere", copyOfProgram("copy", kOwnerOnly), PeerRefusal::otherProgram},
        {"a file its group may write", copyOfProgram("group-writable", kOwnerOnly | fs::perms::group_write),
         PeerRefusal::unsafeTrustedProgram},
        {"a file anybody may write", copyOfProgram("world-writable", kOwnerOnly | fs::perms::others_write),
         PeerRefusal::unsafeTrustedProgram},
        {"a folder", dir.path(), PeerRefusal::unsafeTrustedProgram},
    };
    for (const auto& c : cases) {
        const int fd = startPeer();
        ASSERT_GE(fd, 0) << c.name;
        const auto verdict = LinuxPeerVerifier(c.trusted).verify(fd);
        if (c.refusal) {
            ASSERT_FALSE(verdict) << c.name;
            EXPECT_EQ(verdict.error(), *c.refusal) << c.name;
        } else {
            // The message, and with it error(), is evaluated only when the expectation fails; an
            // admitted peer has no error to read.
            EXPECT_TRUE(verdict) << c.name << ": " << toString(verdict.error());
        }
        endPeer();
    }
}

TEST_F(PeerVerifierTest, RefusesAPeerThatExitedAndWasReaped) {
    const int fd = startPeer();
    ASSERT_GE(fd, 0);
    ::close(hold);
    // Done by hand instead of through endPeer, which would also close the accepted descriptor that
    // verify still needs.
    hold = -1;
    ASSERT_EQ(::waitpid(peer, nullptr, 0), peer);
    // Keeps TearDown from waiting for a pid that has already been reaped and may be given to
    // another process.
    peer = -1;
    const auto verdict = LinuxPeerVerifier(ownProgram()).verify(fd);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), PeerRefusal::processGone);
}

// A non-dumpable process hides its /proc exe link even from other processes of the same user,
// unless they are privileged.
TEST_F(PeerVerifierTest, RefusesAPeerThatHidesItsImage) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads the image of a non-dumpable process";
    }
    const int fd = startPeer(nullptr, false);
    ASSERT_GE(fd, 0);
    const auto verdict = LinuxPeerVerifier(ownProgram()).verify(fd);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), PeerRefusal::unreadableImage);
}

TEST_F(PeerVerifierTest, RefusesOtherUsersAndFilesOfOtherUsers) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // Looked up before the fork, since the child may not call getpwnam.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The folder lets nobody reach the socket.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    // Connecting to a Unix socket takes write permission on its file.
    fs::permissions(dir / "peer.sock", fs::perms::all);
    int fd = startPeer(nobody);
    ASSERT_GE(fd, 0);
    auto verdict = LinuxPeerVerifier(ownProgram()).verify(fd);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), PeerRefusal::otherUser);
    endPeer();

    const fs::path foreign = copyOfProgram("foreign", kOwnerOnly);
    // The mode stays 0755 and the next peer runs as the test's own user, so the file's owner is
    // the one thing left to refuse.
    ASSERT_EQ(::chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    fd = startPeer();
    ASSERT_GE(fd, 0);
    verdict = LinuxPeerVerifier(foreign).verify(fd);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), PeerRefusal::unsafeTrustedProgram);
}

}  // namespace
}  // namespace orbly::platform
