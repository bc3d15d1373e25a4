#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace orbly::testing {

// A client written with plain sockets, to poke a server in ways the real clients never
// do: several writes, no line end, half-closing, closing early.
class RawClient {
public:
    explicit RawClient(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { closeNow(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    void write(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // For a server that may already have closed the connection: a failed send is fine.
    void writeIfOpen(const std::string& bytes) {
        [[maybe_unused]] const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Ends the client's side; the server sees the end of input.
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    // Whether anything (bytes or the end) is waiting to be read right now.
    bool hasInput() const {
        pollfd waiter{fd_, POLLIN, 0};
        return ::poll(&waiter, 1, 0) > 0;
    }
    // Everything the server sends until it closes; nothing if it does not close within
    // a generous time.
    std::optional<std::string> readToEnd() {
        std::string received;
        char chunk[4096];
        for (;;) {
            pollfd waiter{fd_, POLLIN, 0};
            if (::poll(&waiter, 1, 30'000) <= 0) {
                return std::nullopt;
            }
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) {
                return received;
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Exactly `count` bytes, or nothing when the server closes first or sends nothing for
    // a generous time.
    std::optional<std::string> readExactly(std::size_t count) {
        std::string received;
        char chunk[4096];
        while (received.size() < count) {
            pollfd waiter{fd_, POLLIN, 0};
            if (::poll(&waiter, 1, 30'000) <= 0) {
                return std::nullopt;
            }
            const ssize_t got = ::read(fd_, chunk, std::min(sizeof chunk, count - received.size()));
            if (got <= 0) {
                return std::nullopt;
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
        return received;
    }
    void closeNow() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// In a forked child: becomes that user for good. Async-signal-safe.
inline bool becomeUser(const passwd& user) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.pw_gid) == 0 && ::setuid(user.pw_uid) == 0;
}

// Connects to the socket as another user (a forked child; needs root), sends the request
// and reads until the server closes. The number of bytes the server sent, or nothing when
// the child could not become the user or connect.
inline std::optional<std::size_t> bytesReceivedAs(const passwd& user, const std::string& path,
                                                  const std::string& request) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int result[2];
    if (::pipe(result) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::close(result[0]);
        if (!becomeUser(user)) {
            ::_exit(2);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(3);
        }
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[64];
        std::size_t total = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        [[maybe_unused]] const auto ignored = ::write(result[1], &total, sizeof total);
        ::_exit(0);
    }
    ::close(result[1]);
    int status = 0;
    const bool exited = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::size_t total = 0;
    const bool read = ::read(result[0], &total, sizeof total) == static_cast<ssize_t>(sizeof total);
    ::close(result[0]);
    if (!exited || !read) {
        return std::nullopt;
    }
    return total;
}

}  // namespace orbly::testing
