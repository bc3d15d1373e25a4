#include "platform/peer/linux_peer_verifier.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace orbly::platform {

namespace {

// Closes the pidfd on every way out.
class PidFD {
public:
    // glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage: the system call
    // is made directly.
    explicit PidFD(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~PidFD() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PidFD(const PidFD&) = delete;
    PidFD& operator=(const PidFD&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // A pidfd turns readable when its process has ended.
    bool processEnded() const {
        pollfd waiter{fd_, POLLIN, 0};
        return ::poll(&waiter, 1, 0) != 0;
    }

private:
    int fd_;
};

}  // namespace

LinuxPeerVerifier::LinuxPeerVerifier(std::filesystem::path trustedProgram)
    : trustedProgram_(std::move(trustedProgram)) {}

std::expected<void, PeerRefusal> LinuxPeerVerifier::verify(int fd) const {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) {
        return std::unexpected(PeerRefusal::credentials);
    }
    const uid_t self = ::getuid();
    if (peer.uid != self) {
        return std::unexpected(PeerRefusal::otherUser);
    }
    if (peer.pid <= 0) {
        return std::unexpected(PeerRefusal::hiddenProcess);
    }

    // Looked at on every check: an upgrade replaces the file, and the old copy that may
    // still run must not pass.
    if (trustedProgram_.empty() || !trustedProgram_.is_absolute()) {
        return std::unexpected(PeerRefusal::noTrustedProgram);
    }
    struct stat trusted {};
    if (::stat(trustedProgram_.c_str(), &trusted) != 0) {
        return std::unexpected(PeerRefusal::noTrustedProgram);
    }
    if (!S_ISREG(trusted.st_mode) || (trusted.st_uid != 0 && trusted.st_uid != self) ||
        (trusted.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::unexpected(PeerRefusal::unsafeTrustedProgram);
    }

    // The pidfd pins the process the pid names now; whether that is still the peer is
    // asked once more at the end.
    const PidFD process(peer.pid);
    if (!process.isOpen()) {
        return std::unexpected(PeerRefusal::processGone);
    }
    struct stat image {};
    const std::string exe = "/proc/" + std::to_string(peer.pid) + "/exe";
    if (::stat(exe.c_str(), &image) != 0) {
        return std::unexpected(PeerRefusal::unreadableImage);
    }
    if (image.st_dev != trusted.st_dev || image.st_ino != trusted.st_ino) {
        return std::unexpected(PeerRefusal::otherProgram);
    }
    if (process.processEnded()) {
        return std::unexpected(PeerRefusal::processGone);
    }
    return {};
}

}  // namespace orbly::platform
