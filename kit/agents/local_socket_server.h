#pragma once

#include "kit/agents/local_socket.h"
#include "kit/foundation/serial_queue.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The app's side of a local socket: a listener that serves only one user, and the
// connections it accepts, each carrying one request line and at most one reply line.
// Everything runs on the owner's serial queue: the accept loop, reads, replies, closes and
// every callback. No thread per connection; one watcher thread only notices readiness and
// hands the work to the queue.
namespace orbly {

class ReadinessMonitor;
class ReadinessSource;

class LocalSocketConnection : public std::enable_shared_from_this<LocalSocketConnection> {
public:
    using CloseHandler = std::function<void(LocalSocketConnection&)>;

    ~LocalSocketConnection();
    LocalSocketConnection(const LocalSocketConnection&) = delete;
    LocalSocketConnection& operator=(const LocalSocketConnection&) = delete;

    std::uint64_t id() const { return id_; }

    // Writes data and one LF, then closes. Ignored once closed. Any thread.
    void reply(std::string data);
    // Closes without a reply. Any thread.
    void close();
    // Runs the handler once the connection closes (at once, on the queue, when it already
    // has). Any thread.
    void onClose(CloseHandler handler);

private:
    friend class LocalSocketServer;
    using LineHandler = std::function<void(std::string request, std::shared_ptr<LocalSocketConnection>)>;

    LocalSocketConnection(std::uint64_t id, int fd, std::shared_ptr<SerialQueue> queue,
                          std::shared_ptr<ReadinessMonitor> monitor);

    // All of these run on the queue.
    void startReading();
    void readStep();
    void sendReply(const std::string& data);
    void closeNow();

    const std::uint64_t id_;
    int fd_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<ReadinessMonitor> monitor_;
    std::shared_ptr<ReadinessSource> source_;
    std::string buffer_;
    bool delivered_ = false;
    bool closed_ = false;
    LineHandler onLine_;
    std::vector<CloseHandler> closeHandlers_;
};

class LocalSocketServer {
public:
    static constexpr int listenBacklog = 16;
    static constexpr std::size_t readChunk = 4096;
    static constexpr std::size_t lineCap = 65536;
    // When accepting fails for want of descriptors, the listening socket rests this long
    // (on the queue's clock) before it is tried again; the failure is logged once.
    static constexpr double acceptBackoff = 0.25;

    // Called on the queue with the request (without its LF) and its connection; the
    // receiver answers later with reply or close, from any thread.
    using MessageHandler = std::function<void(std::string request, std::shared_ptr<LocalSocketConnection>)>;

    // A stopped server. `queue` runs everything of the server; start, stop, isRunning and
    // rejectedCount wait for it and must not be called from one of its tasks.
    LocalSocketServer(std::string path, uid_t allowedUID, std::shared_ptr<SerialQueue> queue);
    // Stops the server.
    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer&) = delete;
    LocalSocketServer& operator=(const LocalSocketServer&) = delete;

    // Set before start.
    void setOnMessage(MessageHandler handler);

    // Makes the folder (0700), replaces a stale socket of this user, binds a socket that is
    // 0600 from birth and listens. Nothing on disk is touched for a path that is too long.
    // Does nothing when already running.
    std::expected<void, LocalSocketError> start();
    // Stops listening, removes the socket file and closes every connection without a
    // reply. Does nothing when not running.
    void stop();

    bool isRunning() const;
    // Peers refused because they belong to another user (or could not be identified).
    std::int64_t rejectedCount() const;
    uid_t allowedUID() const { return allowedUID_; }
    const std::string& path() const { return path_; }

private:
    struct State;

    // Runs the task on the queue and waits; inline when already on it.
    void onQueue(std::function<void()> task) const;

    const std::string path_;
    const uid_t allowedUID_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace orbly
