/*
 * Runs a small Unix socket server on a background thread so that client code can be tested against
 * a real socket. The constructor binds, listens and starts serve(); ok() tells whether that worked
 * and should be checked before connecting. The thread adds requests to lines_ under mutex_, and
 * the test reads them as copies through waitForLines() or lines().
 */
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbly::testing {

// A stand-in for the app's activity socket: accepts connections one by one, records the
// request line of each (up to and including its newline) and answers with a fixed reply
// (an empty reply closes without answering).
class FakeActivityServer {
public:
    FakeActivityServer(const std::filesystem::path& path, std::string reply) : path_(path), reply_(std::move(reply)) {
        std::filesystem::create_directories(path.parent_path());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A path too long for sun_path is refused here, before bind could create a socket under
        // the shortened name.
        ok_ = fd_ >= 0 && path.native().size() < sizeof address.sun_path &&
              ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0;
        if (ok_) {
            // Started in the constructor body, when the mutex, condition variable and list
            // declared after thread_ already exist.
            thread_ = std::thread([this] { serve(); });
        }
    }
    ~FakeActivityServer() {
        // The thread must be joined before fd_ is closed, because serve() still polls and accepts
        // on it.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FakeActivityServer(const FakeActivityServer&) = delete;
    FakeActivityServer& operator=(const FakeActivityServer&) = delete;

    bool ok() const { return ok_; }

    // Waits until `count` requests arrived or the generous bound passed.
    std::vector<std::string> waitForLines(std::size_t count, std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        // If the time runs out, whatever has arrived is returned, so callers must check the size.
        arrived_.wait_for(lock, bound, [&] { return lines_.size() >= count; });
        return lines_;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd listening{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stop_ even when no client connects.
            if (::poll(&listening, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string received;
            char buffer[512];
            // A request may arrive in pieces. If the client closes, fails or stays silent for 5
            // seconds, the part received so far is still answered and recorded.
            while (received.find('\n') == std::string::npos) {
                pollfd reading{client, POLLIN, 0};
                if (::poll(&reading, 1, 5000) <= 0) {
                    break;
                }
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                received.append(buffer, static_cast<std::size_t>(n));
            }
            if (!reply_.empty()) {
                (void)::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            }
            ::close(client);
            {
                // Recorded after the reply is sent, so a client can have its answer before the
                // line is visible; waitForLines() covers that gap.
                std::lock_guard lock(mutex_);
                lines_.push_back(received);
            }
            arrived_.notify_all();
        }
    }

    std::filesystem::path path_;
    std::string reply_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
};

}  // namespace orbly::testing
