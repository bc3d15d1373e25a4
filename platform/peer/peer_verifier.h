#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <string_view>

// Who may talk to a local socket beyond "the same user": the check of the program at the
// other end of an accepted connection. The bridge to the mail app asks it before a single
// byte of the connection is read.
namespace orbly::platform {

// Why a peer was refused. Only tests and diagnostics look at it: a refused peer is closed
// silently.
enum class PeerRefusal {
    // The socket's peer credentials could not be read.
    credentials,
    // The peer runs as another user.
    otherUser,
    // The peer's process is not visible here (pid 0: another pid namespace).
    hiddenProcess,
    // No trusted program is configured, or it is not an absolute path to an existing file.
    noTrustedProgram,
    // The trusted program is not a regular file, or somebody but its owner (root or this
    // user) may change it.
    unsafeTrustedProgram,
    // The peer's process is gone (possibly with its pid already reused).
    processGone,
    // The running image of the peer cannot be read (a non-dumpable process).
    unreadableImage,
    // The peer runs another program than the trusted one.
    otherProgram,
};

// "credentials", "otherUser", …: the case name.
std::string_view toString(PeerRefusal refusal);

class PeerVerifier {
public:
    virtual ~PeerVerifier() = default;
    // Whether the process at the other end of the connected Unix-domain socket `fd` may use
    // it. Anything that cannot be established refuses. Reads nothing from the socket; any
    // thread.
    virtual std::expected<void, PeerRefusal> verify(int fd) const = 0;
};

// For tests: admits or refuses every peer as told and counts the checks. Thread-safe.
class FakePeerVerifier final : public PeerVerifier {
public:
    std::expected<void, PeerRefusal> verify(int fd) const override;

    // Admits every peer while true (the default).
    std::atomic<bool> admit{true};
    // Called with each checked descriptor before the answer is given (on the checking
    // thread); set it before the checks begin.
    std::function<void(int fd)> onVerify;

    int checks() const { return checks_.load(); }

private:
    mutable std::atomic<int> checks_{0};
};

}  // namespace orbly::platform
