#pragma once

#include "kit/agents/local_socket.h"
#include "kit/foundation/serial_queue.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The app's side of a local socket: a listener that serves only one user, and the
// connections it accepts, each carrying one request line and at most one reply line.
// Everything runs on the owner's serial queue: the accept loop, reads, replies, closes and
// every callback. No thread per connection; one watcher thread only notices readiness and
// hands the work to the queue.
//
// The start-up, the peer check and the readiness loop are pieces of their own
// (ReadinessMonitor, LocalSocketAcceptor), so that servers with another framing share them.
namespace orbly {

// One descriptor watched for input. Its handler runs on its queue each time the
// descriptor is readable; the next readiness is looked for only after the handler has run,
// so one source never has two handlers queued. Fields after `token` and `fd` are used on
// the queue only.
class ReadinessSource {
public:
    std::uint64_t token = 0;
    int fd = -1;
    std::shared_ptr<SerialQueue> queue;
    std::function<void()> handler;
    // Runs once, when the source is cancelled; it closes the descriptor.
    std::function<void()> cancelHandler;
    bool cancelled = false;
    // Set by the handler: its readiness is not looked for again until resume.
    bool paused = false;
};

// Waits on epoll in a thread of its own and hands each readiness to its source's queue.
// The thread never holds the monitor itself, so the monitor's last owner is never it.
class ReadinessMonitor : public std::enable_shared_from_this<ReadinessMonitor> {
public:
    static std::expected<std::shared_ptr<ReadinessMonitor>, LocalSocketError> create();
    ~ReadinessMonitor();
    ReadinessMonitor(const ReadinessMonitor&) = delete;
    ReadinessMonitor& operator=(const ReadinessMonitor&) = delete;

    // Starts watching; nothing when the descriptor cannot be watched.
    std::shared_ptr<ReadinessSource> watch(int fd, std::shared_ptr<SerialQueue> queue, std::function<void()> handler,
                                           std::function<void()> cancelHandler);
    // On the source's queue. Stops watching and runs the cancel handler; later readiness
    // already on its way to the queue finds the source cancelled and does nothing.
    void cancel(ReadinessSource& source);
    // On the source's queue. Looks for the readiness of a paused source again.
    void resume(ReadinessSource& source);

private:
    ReadinessMonitor(int epoll, int wake) : epoll_(epoll), wake_(wake) {}
    void run(std::weak_ptr<ReadinessMonitor> weakSelf);
    void rearm(const ReadinessSource& source);

    const int epoll_;
    const int wake_;
    std::thread thread_;
    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<ReadinessSource>> sources_;
    std::uint64_t nextToken_ = 1;
};

// The listening half of a local server: makes the private folder, replaces a stale socket
// of this user, binds a socket that is 0600 from birth, listens, and hands every accepted
// peer of the allowed user to its owner. Peers of anybody else are closed before a byte is
// read or written. Lives on its queue: every member is called there.
class LocalSocketAcceptor : public std::enable_shared_from_this<LocalSocketAcceptor> {
public:
    // When accepting fails for want of descriptors, the listening socket rests this long
    // (on the queue's clock) before it is tried again; the failure is logged once.
    static constexpr double acceptBackoff = 0.25;

    struct Options {
        std::string path;
        uid_t allowedUID = 0;
        int backlog = 16;
        // The log area of the out-of-descriptors line ("agents").
        std::string logArea;
    };

    // Gets each accepted descriptor of an allowed peer (close-on-exec, non-blocking) and
    // owns it from then on.
    using AcceptHandler = std::function<void(int fd)>;

    static std::shared_ptr<LocalSocketAcceptor> make(Options options, std::shared_ptr<SerialQueue> queue);
    ~LocalSocketAcceptor();
    LocalSocketAcceptor(const LocalSocketAcceptor&) = delete;
    LocalSocketAcceptor& operator=(const LocalSocketAcceptor&) = delete;

    // Nothing on disk is touched for a path that is not an address. Does nothing when
    // already listening.
    std::expected<void, LocalSocketError> start(AcceptHandler onAccept);
    // Stops listening and removes the socket file. Does nothing when not listening.
    void stop();

    bool isListening() const { return listenFD_ >= 0; }
    // Peers refused because they belong to another user (or could not be identified).
    std::int64_t rejectedCount() const { return rejected_; }
    const std::string& path() const { return options_.path; }
    // Watches the accepted connections too; set once start has succeeded.
    const std::shared_ptr<ReadinessMonitor>& monitor() const { return monitor_; }
    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }

private:
    LocalSocketAcceptor(Options options, std::shared_ptr<SerialQueue> queue);
    void acceptLoop();
    void backOff(int errnum);
    bool peerIsAllowed(int fd) const;

    const Options options_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<ReadinessMonitor> monitor_;
    int listenFD_ = -1;
    std::shared_ptr<ReadinessSource> acceptSource_;
    AcceptHandler onAccept_;
    std::int64_t rejected_ = 0;
    // Out of descriptors since the last accept that worked (logged once per spell).
    bool outOfDescriptors_ = false;
};

// Runs the task on the queue and waits; inline when already on it, or when the queue is
// going away and takes no more work (then nothing else touches what the task does).
void runOnQueueAndWait(SerialQueue& queue, std::function<void()> task);

// Starts the acceptor on its queue and waits (at once when already on it). Each accepted
// peer goes to the owner's `adopt` while the owner lives and is closed once it is gone.
template <class Owner>
std::expected<void, LocalSocketError> startAccepting(LocalSocketAcceptor& acceptor, std::weak_ptr<Owner> owner,
                                                     void (Owner::*adopt)(int fd)) {
    std::expected<void, LocalSocketError> result;
    runOnQueueAndWait(*acceptor.queue(), [&] {
        result = acceptor.start([owner = std::move(owner), adopt](int fd) {
            if (const auto self = owner.lock()) {
                ((*self).*adopt)(fd);
            } else {
                ::close(fd);
            }
        });
    });
    return result;
}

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
    static constexpr double acceptBackoff = LocalSocketAcceptor::acceptBackoff;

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

    void onQueue(std::function<void()> task) const { runOnQueueAndWait(*queue_, std::move(task)); }

    const std::string path_;
    const uid_t allowedUID_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace orbly
