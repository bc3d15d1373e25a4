/*
 * Runs a local socket server for framed messages on one serial queue. An accepted descriptor goes
 * through acceptPeer to addConnection, which watches it for data and arms the greeting deadline;
 * readAvailable then feeds its frame reader and passes decoded messages to the owner. Public calls
 * either wait for the queue or post to it, so the connection map needs no lock. Closing goes
 * through closeConnection, whatever the cause, and the caller's Report decides whether the owner
 * hears of it.
 */
#include "app/mailcodes/bridge_listener.h"

#include "kit/agents/local_socket_server.h"
#include "kit/bridge/bridge_frame.h"
#include "kit/bridge/secure_wipe.h"
#include "kit/foundation/serial_queue.h"
#include "platform/peer/peer_verifier.h"

#include <QByteArray>
#include <QScopeGuard>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace orbly {

QString BridgeListener::ListenerError::description() const {
    // A path that is too long gets a text of its own; other errors are quoted with their
    // description.
    if (error.kind == LocalSocketError::Kind::pathTooLong) {
        return QStringLiteral("The bridge socket path is too long.");
    }
    return QStringLiteral("Couldn't open the Parcelle bridge (") + QString::fromStdString(error.description()) +
           QStringLiteral(").");
}

// Everything here runs on the queue.
struct BridgeListener::State : std::enable_shared_from_this<BridgeListener::State> {
    struct Connection {
        BridgeFrameReader reader;
        std::shared_ptr<ReadinessSource> source;
        bool greeted = false;
        // Cancelled when the connection closes, so that it never reaches a later
        // connection that was given the same descriptor.
        SerialQueue::Token deadline;
    };

    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<LocalSocketAcceptor> acceptor;
    std::shared_ptr<const platform::PeerVerifier> verifier;
    RetryPause retryPause;
    // No-op defaults, so the callbacks can be called without a test before the owner sets them.
    MessageHandler onMessage = [](std::int32_t, const BridgeMessage&) {};
    CloseHandler onClose = [](std::int32_t) {};
    std::map<int, Connection> connections;

    void acceptPeer(int fd);
    void addConnection(int fd);
    void dropIfUngreeted(int fd);
    void readAvailable(int fd);
    // Whom onClose hears of: greeted connections (the default), every one (stop), none
    // (the listener going away).
    enum class Report { ifGreeted, always, never };
    void closeConnection(int fd, Report report = Report::ifGreeted);
    void sendNow(const BridgeMessage& message, int fd);
    void broadcastNow(const BridgeMessage& message);
    bool writeFrame(int fd, const BridgeMessage& message);
    // Stops listening and closes every connection.
    void shutdown(Report report);
};

// Called for each accepted peer of this user, before anything is read from it.
void BridgeListener::State::acceptPeer(int fd) {
    // A fifth peer is not even checked; a refused one gets no byte and causes no callback.
    if (connections.size() >= maxConnections || !verifier || !verifier->verify(fd)) {
        ::close(fd);
        return;
    }
    addConnection(fd);
}

void BridgeListener::State::addConnection(int fd) {
    // The callbacks hold the state weakly, so a watched socket does not keep the listener's state
    // alive. The last one closes the descriptor; closeConnection only cancels the source and
    // relies on it.
    auto source = acceptor->monitor()->watch(
        fd, queue,
        [weak = weak_from_this(), fd] {
            if (const auto self = weak.lock()) {
                self->readAvailable(fd);
            }
        },
        [fd] { ::close(fd); });
    // Without a source nothing else would close the descriptor.
    if (!source) {
        ::close(fd);
        return;
    }
    Connection& connection = connections[fd];
    connection.source = std::move(source);
    connection.deadline = queue->asyncAfter(greetingDeadline, [weak = weak_from_this(), fd] {
        if (const auto self = weak.lock()) {
            self->dropIfUngreeted(fd);
        }
    });
}

void BridgeListener::State::dropIfUngreeted(int fd) {
    const auto it = connections.find(fd);
    // Runs three seconds after admission. A connection that has greeted by then stays; a silent
    // one is closed without onClose, since the owner never heard of it.
    if (it != connections.end() && !it->second.greeted) {
        closeConnection(fd);
    }
}

// One read per readiness; more pending data makes the source fire again.
void BridgeListener::State::readAvailable(int fd) {
    auto it = connections.find(fd);
    if (it == connections.end()) {
        return;
    }
    QByteArray chunk(readChunk, '\0');
    // Clears the read buffer on every return below, including the error paths.
    const auto wipeChunk = qScopeGuard([&chunk] { secure::wipe(chunk); });
    const ssize_t got = ::read(fd, chunk.data(), static_cast<size_t>(readChunk));
    if (got == 0) {
        closeConnection(fd);
        return;
    }
    if (got < 0) {
        // These errors only mean that there is nothing to read just now; the connection stays open
        // for the next readiness. A read of 0 bytes, above, is the peer's end of stream.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            closeConnection(fd);
        }
        return;
    }
    it->second.reader.append(QByteArrayView(chunk.constData(), static_cast<qsizetype>(got)));
    // One chunk may complete several frames, so the loop runs until the reader has no whole one
    // left. The connection is looked up again each time because a reference kept across onMessage
    // would dangle if the entry were erased.
    for (;;) {
        it = connections.find(fd);
        if (it == connections.end()) {
            return;
        }
        Connection& connection = it->second;
        auto next = connection.reader.next();
        if (!next) {
            // What was wrong with the frame goes nowhere: it may quote what the peer sent.
            closeConnection(fd);
            return;
        }
        // Success without a message means that the frame is still incomplete; its remaining bytes
        // come with a later read.
        if (!*next) {
            return;
        }
        const BridgeMessage& message = **next;
        if (!connection.greeted) {
            const BridgeHello* hello = message.asHello();
            // Only the first message is tested. An admitted hello is itself passed to onMessage,
            // with greeted already set so that a reply to it is not dropped by sendNow.
            if (!hello || hello->app != QLatin1String(requiredApp)) {
                closeConnection(fd);
                return;
            }
            connection.greeted = true;
        }
        onMessage(fd, message);
    }
}

void BridgeListener::State::closeConnection(int fd, Report report) {
    const auto it = connections.find(fd);
    if (it == connections.end()) {
        return;
    }
    // Moved out and erased first: when onClose runs the map no longer holds the descriptor, and a
    // second close finds nothing, so a connection is reported at most once.
    Connection connection = std::move(it->second);
    connections.erase(it);
    connection.reader.reset();
    connection.deadline.cancel();
    acceptor->monitor()->cancel(*connection.source);
    if (report == Report::always || (report == Report::ifGreeted && connection.greeted)) {
        onClose(fd);
    }
}

void BridgeListener::State::sendNow(const BridgeMessage& message, int fd) {
    const auto it = connections.find(fd);
    if (it == connections.end() || !it->second.greeted) {
        return;
    }
    // Failure covers a message that cannot be encoded as well as a broken socket; after a partial
    // write the peer could no longer find the frame boundaries.
    if (!writeFrame(fd, message)) {
        closeConnection(fd);
    }
}

void BridgeListener::State::broadcastNow(const BridgeMessage& message) {
    // The descriptors are copied first because a failed send erases its connection, which would
    // invalidate the iterator of a loop over the map.
    std::vector<int> greeted;
    for (const auto& [fd, connection] : connections) {
        if (connection.greeted) {
            greeted.push_back(fd);
        }
    }
    for (const int fd : greeted) {
        sendNow(message, fd);
    }
}

bool BridgeListener::State::writeFrame(int fd, const BridgeMessage& message) {
    auto frame = BridgeFrame::encode(message);
    if (!frame) {
        return false;
    }
    const auto wipeFrame = qScopeGuard([&frame] { secure::wipe(*frame); });
    qsizetype offset = 0;
    int retries = 0;
    while (offset < frame->size()) {
        // The socket may take only part of the frame, so offset marks where the next attempt
        // resumes. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that
        // would end the process.
        const ssize_t written = ::send(fd, frame->constData() + offset, static_cast<size_t>(frame->size() - offset),
                                       MSG_NOSIGNAL);
        if (written > 0) {
            offset += written;
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The 51st refusal gives up, after 50 pauses of 0.002 s, about 0.1 s per frame. The
            // queue does no other work during these pauses.
            if (++retries > writeRetries) {
                return false;
            }
            retryPause(writeRetryDelay);
            continue;
        }
        return false;
    }
    return true;
}

void BridgeListener::State::shutdown(Report report) {
    // Accepting ends first, so no new peer joins while the copied descriptors are closed.
    acceptor->stop();
    std::vector<int> open;
    for (const auto& entry : connections) {
        open.push_back(entry.first);
    }
    for (const int fd : open) {
        closeConnection(fd, report);
    }
}

namespace {

BridgeListener::RetryPause pauseOnClock(std::shared_ptr<const Clock> clock) {
    return [clock = std::move(clock)](double seconds) {
        std::mutex mutex;
        // Nobody notifies this condition; it only gives the clock something to wait on. The loop
        // goes back to waiting after an early wake-up until the time is reached.
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        const double until = clock->uptime() + seconds;
        while (clock->uptime() < until) {
            clock->waitUntil(never, lock, until);
        }
    };
}

}  // namespace

BridgeListener::BridgeListener(std::string path, Options options)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
    // One clock serves both the queue's deadlines and the default write pauses, so a substituted
    // clock drives both.
    auto clock = options.clock ? std::move(options.clock) : std::shared_ptr<const Clock>(SystemClock::shared());
    queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.bridge", clock);
    state_->queue = queue_;
    state_->acceptor = LocalSocketAcceptor::make({path_, ::getuid(), listenBacklog, "agents"}, queue_);
    state_->verifier = std::move(options.peerVerifier);
    state_->retryPause = options.retryPause ? std::move(options.retryPause) : pauseOnClock(clock);
}

BridgeListener::~BridgeListener() {
    // Waits for the shutdown, so callbacks are over before the members go. Sends still queued
    // afterwards find their weak pointer expired and do nothing.
    runOnQueueAndWait(*queue_, [state = state_] { state->shutdown(State::Report::never); });
}

void BridgeListener::setOnMessage(MessageHandler handler) {
    // Capturing the parameter by reference works because the call waits for the job. An empty
    // handler becomes a no-op, as calling an empty std::function would throw.
    runOnQueueAndWait(*queue_, [this, &handler] {
        state_->onMessage = handler ? std::move(handler) : [](std::int32_t, const BridgeMessage&) {};
    });
}

void BridgeListener::setOnClose(CloseHandler handler) {
    runOnQueueAndWait(*queue_, [this, &handler] {
        state_->onClose = handler ? std::move(handler) : [](std::int32_t) {};
    });
}

std::expected<void, BridgeListener::ListenerError> BridgeListener::start() {
    const auto result = startAccepting(*state_->acceptor, std::weak_ptr<State>(state_), &State::acceptPeer);
    if (!result) {
        return std::unexpected(ListenerError{result.error()});
    }
    return {};
}

void BridgeListener::stop() {
    // By the time this returns, onClose has run for each connection that was open.
    runOnQueueAndWait(*queue_, [state = state_] { state->shutdown(State::Report::always); });
}

void BridgeListener::send(BridgeMessage message, std::int32_t fd) {
    queue_->async([weak = std::weak_ptr<State>(state_), message = std::move(message), fd] {
        if (const auto self = weak.lock()) {
            self->sendNow(message, fd);
        }
    });
}

void BridgeListener::broadcast(BridgeMessage message) {
    queue_->async([weak = std::weak_ptr<State>(state_), message = std::move(message)] {
        if (const auto self = weak.lock()) {
            self->broadcastNow(message);
        }
    });
}

std::size_t BridgeListener::connectionCount() const {
    std::size_t count = 0;
    // Includes connections that have not greeted yet.
    runOnQueueAndWait(*queue_, [this, &count] { count = state_->connections.size(); });
    return count;
}

}  // namespace orbly
