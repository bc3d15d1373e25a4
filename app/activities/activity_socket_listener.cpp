#include "app/activities/activity_socket_listener.h"

#include "kit/activities/custom_activity_line_buffer.h"
#include "kit/activities/custom_activity_protocol.h"
#include "kit/agents/local_socket_server.h"
#include "kit/foundation/serial_queue.h"

#include <QByteArrayView>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>

namespace orbly {

namespace {

const QString kNotReady = QStringLiteral("error: not ready");
const QString kTooLong = QStringLiteral("error: request too long");
const QString kNotUtf8 = QStringLiteral("error: request isn't UTF-8");

}  // namespace

QString ActivitySocketListener::SocketError::description() const {
    if (error.kind == LocalSocketError::Kind::pathTooLong) {
        return QStringLiteral("The socket path is too long for this system.");
    }
    return QStringLiteral("Couldn't open the activity socket (") + QString::fromStdString(error.description()) +
           QStringLiteral(").");
}

// Everything here runs on the queue. A connection is known by its serial number, never by
// its descriptor, so a late reply or deadline cannot reach a newer connection that was
// given the same descriptor.
struct ActivitySocketListener::State : std::enable_shared_from_this<ActivitySocketListener::State> {
    struct Connection {
        int fd = -1;
        std::shared_ptr<ReadinessSource> source;
        CustomActivityLineBuffer buffer{lineLimit};
        // The request line has been taken; waiting for the handler's reply.
        bool answered = false;
        SerialQueue::Token deadline;
    };

    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<LocalSocketAcceptor> acceptor;
    Handler handler = [](const CustomActivityCommand&, const Reply& reply) { reply(kNotReady); };
    std::map<std::uint64_t, Connection> connections;
    std::uint64_t nextID = 1;

    void adopt(int fd);
    void read(std::uint64_t id);
    void answer(std::uint64_t id, Connection& connection, const QString& line);
    void finish(std::uint64_t id, const std::optional<QString>& reply);
    void close();
};

void ActivitySocketListener::State::adopt(int fd) {
    const std::uint64_t id = nextID++;
    auto source = acceptor->monitor()->watch(
        fd, queue,
        [weak = weak_from_this(), id] {
            if (const auto self = weak.lock()) {
                self->read(id);
            }
        },
        [fd] { ::close(fd); });
    if (!source) {
        ::close(fd);
        return;
    }
    Connection& connection = connections[id];
    connection.fd = fd;
    connection.source = std::move(source);
    connection.deadline = queue->asyncAfter(deadline, [weak = weak_from_this(), id] {
        if (const auto self = weak.lock()) {
            self->finish(id, std::nullopt);
        }
    });
}

// One read per readiness: the next one comes when the descriptor is readable again.
void ActivitySocketListener::State::read(std::uint64_t id) {
    const auto it = connections.find(id);
    if (it == connections.end() || it->second.answered) {
        return;
    }
    Connection& connection = it->second;
    char chunk[readChunk];
    const ssize_t got = ::read(connection.fd, chunk, sizeof chunk);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            finish(id, std::nullopt);
        }
        return;
    }
    using Kind = CustomActivityLineBuffer::Result::Kind;
    const auto result = got == 0 ? connection.buffer.finish()
                                 : connection.buffer.append(QByteArrayView(chunk, static_cast<qsizetype>(got)));
    switch (result.kind) {
    case Kind::needMore:
        // At the end of input nothing was received: there is nothing to answer.
        if (got == 0) {
            finish(id, std::nullopt);
        }
        return;
    case Kind::tooLong: finish(id, kTooLong); return;
    case Kind::invalid: finish(id, kNotUtf8); return;
    case Kind::line: answer(id, connection, result.line); return;
    }
}

void ActivitySocketListener::State::answer(std::uint64_t id, Connection& connection, const QString& line) {
    connection.answered = true;
    // No more input is looked at: a client that ended its side after the request still
    // waits for the reply, and an end of input seen now must neither drop that reply nor
    // keep the readiness loop busy.
    connection.source->paused = true;
    const auto command = CustomActivityProtocol::parse(line);
    if (!command) {
        finish(id, QStringLiteral("error: ") + command.error().description());
        return;
    }
    Reply reply = [weakState = weak_from_this(), weakQueue = std::weak_ptr<SerialQueue>(queue), id](const QString& text) {
        if (const auto target = weakQueue.lock()) {
            target->async([weakState, id, text] {
                if (const auto self = weakState.lock()) {
                    self->finish(id, text);
                }
            });
        }
    };
    handler(*command, std::move(reply));
}

void ActivitySocketListener::State::finish(std::uint64_t id, const std::optional<QString>& reply) {
    const auto it = connections.find(id);
    if (it == connections.end()) {
        return;
    }
    Connection connection = std::move(it->second);
    connections.erase(it);
    connection.deadline.cancel();
    if (reply) {
        // A client that has gone away loses the reply; no signal is raised.
        sendAllOnSocket(connection.fd, (*reply + QLatin1Char('\n')).toStdString());
    }
    acceptor->monitor()->cancel(*connection.source);
}

void ActivitySocketListener::State::close() {
    acceptor->stop();
    for (auto& [id, connection] : connections) {
        connection.deadline.cancel();
        acceptor->monitor()->cancel(*connection.source);
    }
    connections.clear();
}

ActivitySocketListener::ActivitySocketListener(std::string path, std::shared_ptr<const Clock> clock)
    : path_(std::move(path)),
      queue_(std::make_shared<SerialQueue>("app.corvana.orbly.activity-socket",
                                           clock ? std::move(clock) : SystemClock::shared())),
      state_(std::make_shared<State>()) {
    state_->queue = queue_;
    state_->acceptor = LocalSocketAcceptor::make({path_, ::getuid(), listenBacklog, "activities"}, queue_);
}

ActivitySocketListener::~ActivitySocketListener() {
    close();
}

void ActivitySocketListener::setHandler(Handler handler) {
    runOnQueueAndWait(*queue_, [this, &handler] { state_->handler = std::move(handler); });
}

std::expected<void, ActivitySocketListener::SocketError> ActivitySocketListener::open() {
    const auto result = startAccepting(*state_->acceptor, std::weak_ptr<State>(state_), &State::adopt);
    if (!result) {
        return std::unexpected(SocketError{result.error()});
    }
    return {};
}

std::size_t ActivitySocketListener::openConnections() const {
    std::size_t count = 0;
    runOnQueueAndWait(*queue_, [this, &count] { count = state_->connections.size(); });
    return count;
}

void ActivitySocketListener::close() {
    runOnQueueAndWait(*queue_, [state = state_] { state->close(); });
}

}  // namespace orbly
