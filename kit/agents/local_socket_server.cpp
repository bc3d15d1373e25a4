/*
 * Accepts local connections, reads one request line from each and sends back at most one reply
 * line, with all socket work done as tasks on one serial queue. An epoll thread turns readiness
 * into queue tasks; the acceptor's task checks the peer and passes the descriptor to the server's
 * state, which wraps it in a connection and starts reading. The first complete line goes to the
 * message handler, and a later reply is queued, written and followed by the close. Watched
 * descriptors are closed by their source's cancel handler, so cancelling and closing are one step.
 * Callbacks hold weak references, leaving ownership with the server's state and its map.
 */
#include "kit/agents/local_socket_server.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/log.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orbly {

// ---- Readiness -----------------------------------------------------------------------

std::expected<std::shared_ptr<ReadinessMonitor>, LocalSocketError> ReadinessMonitor::create() {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) {
        return std::unexpected(LocalSocketError::system("epoll_create1", errno));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        // errno is kept before the cleanup, since close may overwrite it.
        const int errnum = errno;
        ::close(epoll);
        return std::unexpected(LocalSocketError::system("eventfd", errnum));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    // Token 0 is kept for the wake descriptor. Sources are numbered from 1, so run can take a 0 as
    // the order to end.
    event.data.u64 = 0;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event) != 0) {
        const int errnum = errno;
        ::close(wake);
        ::close(epoll);
        return std::unexpected(LocalSocketError::system("epoll_ctl", errnum));
    }
    std::shared_ptr<ReadinessMonitor> monitor(new ReadinessMonitor(epoll, wake));
    // The thread starts only once a shared_ptr owns the monitor, because weak_from_this is empty
    // before that. The raw pointer stays valid during run because the destructor wakes the thread
    // and joins it before the descriptors and members go.
    monitor->thread_ = std::thread([raw = monitor.get(), weak = monitor->weak_from_this()] { raw->run(weak); });
    return monitor;
}

ReadinessMonitor::~ReadinessMonitor() {
    // Adding 1 to the eventfd makes it readable, which ends an endless epoll_wait with token 0 and
    // lets run return.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) {
        // A thread that joins itself would deadlock, so that case detaches.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    ::close(wake_);
    ::close(epoll_);
}

// On failure the cancel handler has not run and the descriptor is still the caller's to close. On
// success the source closes it through that handler when cancelled.
std::shared_ptr<ReadinessSource> ReadinessMonitor::watch(int fd, std::shared_ptr<SerialQueue> queue,
                                                         std::function<void()> handler,
                                                         std::function<void()> cancelHandler) {
    auto source = std::make_shared<ReadinessSource>();
    source->fd = fd;
    source->queue = std::move(queue);
    source->handler = std::move(handler);
    source->cancelHandler = std::move(cancelHandler);
    {
        // The source enters the map before epoll knows the descriptor. Input may already be
        // waiting, and the thread would drop an event whose token it cannot find, leaving the
        // one-shot watch disarmed.
        std::lock_guard lock(mutex_);
        source->token = nextToken_++;
        sources_[source->token] = source;
    }
    epoll_event event{};
    // One-shot: after one event epoll stays silent for this descriptor until rearm. That keeps a
    // second handler from being queued while the first is waiting or running.
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = source->token;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        std::lock_guard lock(mutex_);
        sources_.erase(source->token);
        return nullptr;
    }
    return source;
}

// The descriptor leaves epoll before the cancel handler closes it, because its number can be
// reused as soon as it is closed. The cancelled flag makes a second call do nothing, so the
// handler cannot close a number that now belongs to something else.
void ReadinessMonitor::cancel(ReadinessSource& source) {
    if (source.cancelled) {
        return;
    }
    source.cancelled = true;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, source.fd, nullptr);
    {
        std::lock_guard lock(mutex_);
        sources_.erase(source.token);
    }
    source.handler = nullptr;
    if (auto cancelHandler = std::move(source.cancelHandler)) {
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        source.cancelHandler = nullptr;
        cancelHandler();
    }
}

// Only a paused, live source is armed again. A late timer for a source that was cancelled
// meanwhile must not touch its descriptor number.
void ReadinessMonitor::resume(ReadinessSource& source) {
    if (source.cancelled || !source.paused) {
        return;
    }
    source.paused = false;
    rearm(source);
}

void ReadinessMonitor::run(std::weak_ptr<ReadinessMonitor> weakSelf) {
    epoll_event events[64];
    for (;;) {
        const int count = ::epoll_wait(epoll_, events, 64, -1);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < count; ++i) {
            // Events carry a token and not a pointer or descriptor. Tokens count upwards, so an
            // event fetched just before its source was cancelled finds no entry, even if the
            // descriptor number is already in use again.
            const std::uint64_t token = events[i].data.u64;
            if (token == 0) {
                return;
            }
            std::shared_ptr<ReadinessSource> source;
            {
                std::lock_guard lock(mutex_);
                if (const auto it = sources_.find(token); it != sources_.end()) {
                    source = it->second;
                }
            }
            if (!source) {
                continue;
            }
            // The task shares ownership of the source but holds the monitor only weakly, so queued
            // work does not keep the monitor alive. The cancelled flag is read here, on the queue,
            // because a cancel may have run while this task was waiting.
            source->queue->async([weakSelf, source] {
                if (source->cancelled || !source->handler) {
                    return;
                }
                source->handler();
                // The handler itself may have cancelled or paused the source. Arming it regardless
                // would undo the pause, or act on a descriptor that is already closed.
                if (source->cancelled || source->paused) {
                    return;
                }
                if (const auto self = weakSelf.lock()) {
                    self->rearm(*source);
                }
            });
        }
    }
}

// Changing the registration makes epoll check readiness afresh, so input that arrived while the
// source was disarmed is reported at once and not lost.
void ReadinessMonitor::rearm(const ReadinessSource& source) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = source.token;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, source.fd, &event);
}

void runOnQueueAndWait(SerialQueue& queue, std::function<void()> task) {
    // Waiting for the queue from one of its own tasks would never end, so the task runs inline
    // there.
    if (queue.isCurrent()) {
        task();
        return;
    }
    // The task is held outside the closure given to sync, so it is still there to be run below
    // when the queue refuses it.
    auto shared = std::make_shared<std::function<void()>>(std::move(task));
    if (!queue.sync([shared] { (*shared)(); })) {
        // The queue is going away and takes no more work: nothing else touches the state.
        (*shared)();
    }
}

namespace {

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// ---- Acceptor ------------------------------------------------------------------------

std::shared_ptr<LocalSocketAcceptor> LocalSocketAcceptor::make(Options options, std::shared_ptr<SerialQueue> queue) {
    return std::shared_ptr<LocalSocketAcceptor>(new LocalSocketAcceptor(std::move(options), std::move(queue)));
}

LocalSocketAcceptor::LocalSocketAcceptor(Options options, std::shared_ptr<SerialQueue> queue)
    : options_(std::move(options)), queue_(std::move(queue)) {}

LocalSocketAcceptor::~LocalSocketAcceptor() {
    // Only when its queue went away first: the accept source closes the descriptor.
    if (acceptSource_ && monitor_) {
        monitor_->cancel(*acceptSource_);
    }
}

// Runs on the queue. Each failure after the bind closes the descriptor and removes the socket
// file, and listenFD_ is set last, so a failed start leaves the acceptor not listening and start
// can be called again.
std::expected<void, LocalSocketError> LocalSocketAcceptor::start(AcceptHandler onAccept) {
    if (listenFD_ >= 0) {
        return {};
    }
    const std::string& path = options_.path;
    // A path that cannot be an address is refused before anything on disk is touched.
    const auto address = LocalSocketPath::makeAddress(path);
    if (!address) {
        return std::unexpected(address.error());
    }

    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name such as "orbly.sock" has an empty parent path, so there is no folder to
    // make.
    if (!folder.empty()) {
        // An existing folder of ours is tightened; one of somebody else is left alone. A
        // folder that cannot be tightened still serves: the socket itself is 0600.
        if (auto made = ensurePrivateDirectory(folder);
            !made && made.error().step == PrivateDirectoryError::Step::create) {
            const FileError& error = made.error().error;
            return std::unexpected(LocalSocketError{LocalSocketError::Kind::folder, error.call, error.errnum, error.path});
        }
    }

    // A socket left by an earlier run of ours is stale and goes; anything else at the path,
    // a socket of another user included, stays, and bind then fails.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode) && existing.st_uid == ::geteuid()) {
        ::unlink(path.c_str());
    }

    // The monitor outlives stop and is used again by the next start. Connections share it too.
    if (!monitor_) {
        auto created = ReadinessMonitor::create();
        if (!created) {
            return std::unexpected(created.error());
        }
        monitor_ = std::move(*created);
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::unexpected(LocalSocketError::system("socket", errno));
    }
    // The file bind creates takes the socket's own mode (less the umask): 0600 from the
    // first moment, without changing the process-wide umask under other threads.
    ::fchmod(fd, 0600);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        const int errnum = errno;
        ::close(fd);
        return std::unexpected(LocalSocketError::system("bind", errnum));
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, options_.backlog) != 0) {
        const int errnum = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(LocalSocketError::system("listen", errnum));
    }
    // acceptLoop calls accept4 until nothing is pending. On a blocking descriptor that last call
    // would hold the whole queue.
    if (!setNonBlocking(fd)) {
        const int errnum = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(LocalSocketError::system("fcntl", errnum));
    }
    acceptSource_ = monitor_->watch(
        fd, queue_,
        [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->acceptLoop();
            }
        },
        [fd] { ::close(fd); });
    // Without a source the cancel handler will not run, so the descriptor is closed here.
    if (!acceptSource_) {
        const int errnum = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(LocalSocketError::system("epoll_ctl", errnum));
    }
    // The source is armed already, but its handler is a task on this same serial queue and cannot
    // run before start returns, so it finds both fields set.
    listenFD_ = fd;
    onAccept_ = std::move(onAccept);
    return {};
}

// The kernel supplies the peer's user, not the peer itself. A failed call or an answer of
// unexpected size counts as a refusal.
bool LocalSocketAcceptor::peerIsAllowed(int fd) const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return false;
    }
    return credentials.uid == options_.allowedUID;
}

// Takes pending peers until accept4 fails. EAGAIN and other errors simply return, after which the
// monitor's task arms the source again; a shortage of descriptors or memory pauses it first.
void LocalSocketAcceptor::acceptLoop() {
    while (listenFD_ >= 0) {
        const int fd = ::accept4(listenFD_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                backOff(errno);
            }
            return;
        }
        // An accept that worked ends the shortage, so the next one is logged again.
        outOfDescriptors_ = false;
        // The peer's user is checked before a single byte is read or written.
        if (!peerIsAllowed(fd)) {
            ++rejected_;
            ::close(fd);
            continue;
        }
        if (onAccept_) {
            onAccept_(fd);
        } else {
            ::close(fd);
        }
    }
}

// The pending connection stays readable while no descriptor is free, so watching on would
// spin a core: the listening socket is left alone for a moment and tried again then.
void LocalSocketAcceptor::backOff(int errnum) {
    if (!outOfDescriptors_) {
        outOfDescriptors_ = true;
        logFailure(options_.logArea, "cannot accept connections on " + options_.path,
                   LocalSocketError::system("accept4", errnum).description() + "; trying again shortly");
    }
    // Set while the accept handler is still running, so the monitor's task sees it afterwards and
    // leaves the source disarmed.
    acceptSource_->paused = true;
    // The timer keeps the source it paused. If the acceptor is stopped and started within the 0.25
    // seconds, resume gets the old, cancelled source and leaves the new one alone.
    queue_->asyncAfter(acceptBackoff, [weak = weak_from_this(), source = acceptSource_] {
        if (const auto self = weak.lock()) {
            self->monitor_->resume(*source);
        }
    });
}

void LocalSocketAcceptor::stop() {
    if (listenFD_ < 0) {
        return;
    }
    if (acceptSource_) {
        // Cancelling closes the listening descriptor through the source's cancel handler, so
        // listenFD_ is only reset below and not closed again.
        monitor_->cancel(*acceptSource_);
        acceptSource_.reset();
    }
    listenFD_ = -1;
    onAccept_ = nullptr;
    ::unlink(options_.path.c_str());
}

// ---- Connection ----------------------------------------------------------------------

LocalSocketConnection::LocalSocketConnection(std::uint64_t id, int fd, std::shared_ptr<SerialQueue> queue,
                                             std::shared_ptr<ReadinessMonitor> monitor)
    : id_(id), fd_(fd), queue_(std::move(queue)), monitor_(std::move(monitor)) {}

LocalSocketConnection::~LocalSocketConnection() {
    // Only when its queue went away before the connection could close: nothing else
    // holds it any more, so it lets go of its descriptor here.
    if (!closed_) {
        if (source_) {
            monitor_->cancel(*source_);
        } else if (fd_ >= 0) {
            ::close(fd_);
        }
    }
}

void LocalSocketConnection::reply(std::string data) {
    // The task owns a reference, so the connection lives until the reply is written even if the
    // caller lets go of it at once.
    queue_->async([self = shared_from_this(), data = std::move(data)] { self->sendReply(data); });
}

void LocalSocketConnection::close() {
    queue_->async([self = shared_from_this()] { self->closeNow(); });
}

void LocalSocketConnection::onClose(CloseHandler handler) {
    // closed_ is checked on the queue, where closeNow also runs, so no close can slip in between
    // the check and the registration.
    queue_->async([self = shared_from_this(), handler = std::move(handler)]() mutable {
        if (self->closed_) {
            handler(*self);
        } else {
            self->closeHandlers_.push_back(std::move(handler));
        }
    });
}

void LocalSocketConnection::startReading() {
    const int fd = fd_;
    // The handler holds the connection weakly. A strong reference would form a cycle, since the
    // connection owns the source and the source owns the handler.
    source_ = monitor_->watch(
        fd_, queue_,
        [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->readStep();
            }
        },
        [fd] { ::close(fd); });
    if (!source_) {
        // source_ is null here, so closeNow closes the descriptor directly and still runs the
        // close handlers.
        closeNow();
    }
}

// Reads until the socket has no more data, the peer leaves or the connection closes. Partial lines
// stay in buffer_ between calls, so a request may arrive in any number of pieces.
void LocalSocketConnection::readStep() {
    char chunk[LocalSocketServer::readChunk];
    while (!closed_) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got == 0) {
            // Also after delivery: a peer that leaves while waiting for its reply closes
            // the connection, which tells the owner through the close handlers.
            closeNow();
            return;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                closeNow();
            }
            return;
        }
        // Bytes after the request are read and dropped. Reading goes on only so that the peer's
        // departure is noticed.
        if (delivered_) {
            continue;
        }
        // Earlier bytes are known to hold no line feed, so only the new chunk is searched.
        const std::size_t searchFrom = buffer_.size();
        buffer_.append(chunk, static_cast<std::size_t>(got));
        if (const auto newline = buffer_.find('\n', searchFrom); newline != std::string::npos) {
            delivered_ = true;
            std::string request = buffer_.substr(0, newline);
            buffer_.clear();
            buffer_.shrink_to_fit();
            if (onLine_) {
                // A copy is called, so the function stays alive during the call even if onLine_ is
                // cleared meanwhile.
                auto onLine = onLine_;
                onLine(std::move(request), shared_from_this());
            }
            continue;
        }
        // Checked only when no line feed was found, so the limit is not exact. After 65536 bytes
        // without one, a further full chunk ending in a line feed still delivers a line of 69631
        // bytes, while a further chunk without one closes the connection.
        if (buffer_.size() > LocalSocketServer::lineCap) {
            closeNow();
            return;
        }
    }
}

void LocalSocketConnection::sendReply(const std::string& data) {
    if (closed_) {
        return;
    }
    std::string bytes;
    bytes.reserve(data.size() + 1);
    bytes.append(data);
    bytes.push_back('\n');
    // The result is not needed, as the connection closes either way. A full socket makes this wait
    // on the queue, up to stalledWriteWaitMs per stall, and other work of the queue waits with it.
    sendAllOnSocket(fd_, bytes);
    closeNow();
}

void LocalSocketConnection::closeNow() {
    if (closed_) {
        return;
    }
    // Set before anything else, so a nested or later call returns at once and the close handlers
    // run a single time.
    closed_ = true;
    // Exactly one branch closes the descriptor: the source's cancel handler if reading had
    // started, or close itself if not.
    if (source_) {
        monitor_->cancel(*source_);
        source_.reset();
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    // The handlers are moved to a local list first, so the loop does not depend on the member
    // while they run.
    auto handlers = std::move(closeHandlers_);
    closeHandlers_.clear();
    onLine_ = nullptr;
    for (auto& handler : handlers) {
        handler(*this);
    }
}

// ---- Server --------------------------------------------------------------------------

struct LocalSocketServer::State : std::enable_shared_from_this<LocalSocketServer::State> {
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<LocalSocketAcceptor> acceptor;
    // Not reset by a restart, so a connection of an earlier run that closes late cannot erase a
    // newer one from the map.
    std::uint64_t nextID = 1;
    // Keeps idle connections alive: their sources refer to them only weakly. An entry goes when
    // its connection closes or the server shuts down.
    std::map<std::uint64_t, std::shared_ptr<LocalSocketConnection>> connections;
    MessageHandler onMessage;

    std::expected<void, LocalSocketError> start();
    void shutdown();
    void adopt(int fd);
};

std::expected<void, LocalSocketError> LocalSocketServer::State::start() {
    return startAccepting(*acceptor, weak_from_this(), &State::adopt);
}

// Both callbacks and the map entry are in place before reading starts. startReading may close the
// connection at once if it cannot be watched, and the close handler must then find the entry to
// erase.
void LocalSocketServer::State::adopt(int fd) {
    std::shared_ptr<LocalSocketConnection> connection(
        new LocalSocketConnection(nextID++, fd, queue, acceptor->monitor()));
    connections[connection->id()] = connection;
    connection->onLine_ = [weak = weak_from_this()](std::string request,
                                                   std::shared_ptr<LocalSocketConnection> from) {
        const auto self = weak.lock();
        if (self && self->onMessage) {
            self->onMessage(std::move(request), std::move(from));
        }
    };
    connection->closeHandlers_.push_back([weak = weak_from_this()](LocalSocketConnection& closed) {
        if (const auto self = weak.lock()) {
            self->connections.erase(closed.id());
        }
    });
    connection->startReading();
}

void LocalSocketServer::State::shutdown() {
    if (!acceptor->isListening()) {
        return;
    }
    // Accepting ends first, so no new connection joins the map while it is being emptied.
    acceptor->stop();
    // The closes run after this returns, so their handlers find the map already empty.
    for (auto& [id, connection] : connections) {
        // Each task owns its connection, which therefore survives the clearing of the map until it
        // has been closed.
        queue->async([connection] { connection->closeNow(); });
    }
    connections.clear();
}

LocalSocketServer::LocalSocketServer(std::string path, uid_t allowedUID, std::shared_ptr<SerialQueue> queue)
    : path_(std::move(path)), allowedUID_(allowedUID), queue_(std::move(queue)), state_(std::make_shared<State>()) {
    state_->queue = queue_;
    state_->acceptor = LocalSocketAcceptor::make({path_, allowedUID_, listenBacklog, "agents"}, queue_);
}

LocalSocketServer::~LocalSocketServer() {
    // Waits for the shutdown, so the socket file is gone and no peer is accepted once the
    // destructor returns. The closes queued by it may still be pending.
    onQueue([state = state_] { state->shutdown(); });
}

void LocalSocketServer::setOnMessage(MessageHandler handler) {
    // Capturing the parameter by reference works because onQueue returns only after the task has
    // run; the result variables below rely on the same.
    onQueue([this, &handler] { state_->onMessage = std::move(handler); });
}

std::expected<void, LocalSocketError> LocalSocketServer::start() {
    std::expected<void, LocalSocketError> result;
    onQueue([this, &result] { result = state_->start(); });
    return result;
}

void LocalSocketServer::stop() {
    onQueue([this] { state_->shutdown(); });
}

bool LocalSocketServer::isRunning() const {
    bool running = false;
    // The listening state belongs to the queue, so it is read there and not directly from the
    // calling thread.
    onQueue([this, &running] { running = state_->acceptor->isListening(); });
    return running;
}

std::int64_t LocalSocketServer::rejectedCount() const {
    std::int64_t count = 0;
    onQueue([this, &count] { count = state_->acceptor->rejectedCount(); });
    return count;
}

}  // namespace orbly
