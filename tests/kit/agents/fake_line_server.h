#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbly::testing {

// A stand-in for the app's agent server on a real Unix socket: it reads one request line
// per connection, records it, and answers as the test says. Written with plain sockets so
// that it shares nothing with the code under test.
class FakeLineServer {
public:
    enum class Mode {
        // Send `reply` as is (the test adds the LF or leaves it out), then close.
        reply,
        // Close right after the request, without a byte.
        closeAtOnce,
        // Keep the connection open without answering until the server is destroyed.
        hold,
    };

    explicit FakeLineServer(std::string path) : path_(std::move(path)) {
        ::unlink(path_.c_str());
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 16) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "fake server could not listen on " << path_ << ": " << std::strerror(errno);
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~FakeLineServer() {
        if (thread_.joinable()) {
            [[maybe_unused]] const auto ignored = ::write(stopPipe_[1], "x", 1);
            thread_.join();
        }
        for (const int fd : held_) {
            ::close(fd);
        }
        for (const int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        ::unlink(path_.c_str());
    }

    FakeLineServer(const FakeLineServer&) = delete;
    FakeLineServer& operator=(const FakeLineServer&) = delete;

    void answer(Mode mode, std::string reply = {}) {
        std::lock_guard lock(mutex_);
        mode_ = mode;
        reply_ = std::move(reply);
    }

    // The request lines received so far, without their LF; a connection closed before its
    // LF records what it sent.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // Waits (generously) until `count` requests have arrived.
    bool waitForLines(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return lines_.size() >= count; });
    }

    const std::string& path() const { return path_; }

private:
    void run() {
        for (;;) {
            pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents) {
                return;
            }
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            serve(fd);
        }
    }

    void serve(int fd) {
        std::string received;
        char chunk[4096];
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents) {
                ::close(fd);
                return;
            }
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            received.append(chunk, static_cast<std::size_t>(got));
            if (received.find('\n') != std::string::npos) {
                break;
            }
        }
        if (const auto newline = received.find('\n'); newline != std::string::npos) {
            received.resize(newline);
        }
        Mode mode;
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(received);
            mode = mode_;
            reply = reply_;
        }
        changed_.notify_all();
        switch (mode) {
        case Mode::reply:
            [[maybe_unused]] ssize_t ignored;
            ignored = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
            break;
        case Mode::closeAtOnce: ::close(fd); break;
        case Mode::hold: held_.push_back(fd); break;
        }
    }

    std::string path_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Mode mode_ = Mode::closeAtOnce;
    std::string reply_;
    std::vector<std::string> lines_;
    std::vector<int> held_;
};

}  // namespace orbly::testing
