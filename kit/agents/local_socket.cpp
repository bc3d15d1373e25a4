#include "kit/agents/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace orbly {

namespace {

std::string errorText(int errnum) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in the buffer.
    return ::strerror_r(errnum, buffer, sizeof buffer);
}

// Closes the descriptor on every way out.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The wait for the next poll, in whole milliseconds (fractions dropped), at most the
// longest single wait.
int pollMilliseconds(double remaining) {
    const double capped = std::min(remaining, LocalSocketClient::longestWait);
    return static_cast<int>(std::floor(capped * 1000.0));
}

}  // namespace

std::string LocalSocketError::description() const {
    switch (kind) {
    case Kind::system: return call + ": " + errorText(errnum);
    case Kind::pathTooLong:
        return "socket path is longer than " + std::to_string(LocalSocketPath::maxPathBytes) + " bytes";
    case Kind::invalidPath: return "socket path is empty or holds a NUL byte";
    case Kind::folder: return call + "(" + path + "): " + errorText(errnum);
    }
    return "socket error";
}

std::expected<LocalSocketAddress, LocalSocketError> LocalSocketPath::makeAddress(std::string_view path) {
    if (path.size() > maxPathBytes) {
        return std::unexpected(LocalSocketError::pathTooLong());
    }
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return std::unexpected(LocalSocketError::invalidPath());
    }
    LocalSocketAddress result;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.data(), path.size());
    result.address.sun_path[path.size()] = '\0';
    // The family, the path and its NUL.
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return result;
}

bool sendAllOnSocket(int fd, std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent > 0) {
            offset += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waiter{fd, POLLOUT, 0};
            int ready = 0;
            do {
                ready = ::poll(&waiter, 1, LocalSocketClient::stalledWriteWaitMs);
            } while (ready < 0 && errno == EINTR);
            if (ready <= 0 || !(waiter.revents & POLLOUT)) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

std::optional<std::string> LocalSocketClient::send(std::string_view line, const std::string& path,
                                                   std::optional<double> timeout) {
    const ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    const auto address = LocalSocketPath::makeAddress(path);
    if (!address) {
        return std::nullopt;
    }
    // The descriptor blocks, so without a send timeout an app that has stopped accepting
    // (its backlog full) or reading would hold connect or send, and the agent with it, for
    // ever. With one, such a stall ends in EAGAIN: connect gives up, and a send waits its
    // one more stall for room like the server's reply does.
    const timeval stall{stalledWriteWaitMs / 1000, (stalledWriteWaitMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        return std::nullopt;
    }
    // The app serves only its own user, and the client talks only to its own user's app: a
    // reply can allow a tool to run, so a listener of anybody else at the path (a stale or
    // planted socket) gets neither the event nor a say.
    ucred server{};
    socklen_t serverLength = sizeof server;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &server, &serverLength) != 0 ||
        serverLength != sizeof server || server.uid != ::geteuid()) {
        return std::nullopt;
    }
    std::string request;
    request.reserve(line.size() + 1);
    request.append(line);
    request.push_back('\n');
    if (!sendAllOnSocket(fd.get(), request)) {
        return std::nullopt;
    }
    if (!timeout) {
        return std::nullopt;
    }

    // A monotonic deadline: setting the wall clock neither cuts nor stretches the wait.
    const double deadline = monotonicSeconds() + *timeout;
    const auto remaining = [deadline] { return deadline - monotonicSeconds(); };
    if (!(remaining() > 0)) {
        return std::nullopt;
    }
    std::string received;
    char chunk[readChunk];
    for (;;) {
        pollfd waiter{fd.get(), POLLIN, 0};
        const int ready = ::poll(&waiter, 1, pollMilliseconds(remaining()));
        if (ready < 0) {
            if (errno == EINTR && remaining() > 0) {
                continue;
            }
            return std::nullopt;
        }
        if (ready == 0) {
            // A wait cut at the longest single wait resumes while time remains.
            if (remaining() > 0 && pollMilliseconds(remaining()) > 0) {
                continue;
            }
            return std::nullopt;
        }
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR && remaining() > 0) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return std::nullopt;
        }
        const std::size_t searchFrom = received.size();
        received.append(chunk, static_cast<std::size_t>(got));
        if (const auto newline = received.find('\n', searchFrom); newline != std::string::npos) {
            received.resize(newline);
            return received;
        }
        if (received.size() > lineCap) {
            return std::nullopt;
        }
        if (!(remaining() > 0)) {
            return std::nullopt;
        }
    }
}

}  // namespace orbly
