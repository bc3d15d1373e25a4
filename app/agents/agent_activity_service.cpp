/*
 * Feeds agent events from a local socket into a board and keeps the display derived from it
 * current. handle() decides whether a message's connection closes at once, is answered at once or
 * waits. waiting_ and the board share the approval id, which is how answer(), settle() and
 * waiterClosed() find what belongs together. Changes made here end in publish(), which also arms
 * the timer that calls publish() again at the board's next deadline.
 */
#include "app/agents/agent_activity_service.h"

#include "kit/agents/agent_wire.h"
#include "kit/agents/local_socket_server.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <QPointer>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// An empty result leaves the service without a path, and setActive(true) then does nothing.
std::string defaultSocketPath() {
    const auto path = agentSocketPath();
    return path ? path->string() : std::string();
}

}  // namespace

AgentActivityService::AgentActivityService(Options options, QObject* parent)
    : QObject(parent),
      socketPath_(options.socketPath.empty() ? defaultSocketPath() : std::move(options.socketPath)),
      allowedUID_(options.allowedUID.value_or(::getuid())),
      clock_(options.clock ? std::move(options.clock) : SystemClock::shared()) {
    expiryTimer_.setSingleShot(true);
    // A deadline: a coarse timer may run 5 % late, beyond the 0.2 s allowed.
    expiryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&expiryTimer_, &QTimer::timeout, this, &AgentActivityService::publish);
}

AgentActivityService::~AgentActivityService() {
    // Waiting clients get no reply; nothing left to publish to.
    if (server_) {
        const auto server = std::move(server_);
        server->stop();
    }
}

double AgentActivityService::now() const {
    return clock_->uptime();
}

void AgentActivityService::setActive(bool active) {
    if (active) {
        if (server_ || socketPath_.empty()) {
            return;
        }
        auto queue = std::make_shared<SerialQueue>("orbly.socket");
        auto server = std::make_unique<LocalSocketServer>(socketPath_, allowedUID_, std::move(queue));
        // The message callback runs on the socket's queue and only passes this pointer on. It is
        // examined on the main thread, where a destroyed service shows up as null and the
        // connection is closed instead.
        const QPointer<QObject> self(this);
        server->setOnMessage([self](std::string request, std::shared_ptr<LocalSocketConnection> connection) {
            // Decoded here, on the socket's queue; handled on the main thread.
            auto message = AgentWireMessage::decode(request);
            postToMainThread(self, [self, message = std::move(message), connection]() mutable {
                if (auto* service = qobject_cast<AgentActivityService*>(self.data())) {
                    service->handle(message, connection);
                } else {
                    connection->close();
                }
            });
        });
        if (const auto started = server->start(); !started) {
            qCDebug(lcAgents).noquote() << "agent socket not started:"
                                        << QString::fromStdString(started.error().description());
            return;
        }
        server_ = std::move(server);
        return;
    }
    if (!server_) {
        return;
    }
    // server_ is empty before stop() runs, so a message already posted to the main thread finds
    // the service off in handle() and has its connection closed.
    const auto server = std::move(server_);
    server->stop();
    // nextApprovalID_ is not reset along with the map and the board. A close reported late for an
    // old approval therefore cannot hit one made after a restart.
    waiting_.clear();
    board_ = AgentBoard(staleAfter, peekDuration);
    publish();
}

void AgentActivityService::stop() {
    setActive(false);
    expiryTimer_.stop();
}

void AgentActivityService::handle(const std::optional<AgentWireMessage>& message,
                                  const std::shared_ptr<LocalSocketConnection>& connection) {
    if (!message || !server_) {
        connection->close();
        return;
    }
    if (message->event.kind != AgentEventKind::permissionRequest || !message->wantsReply) {
        connection->close();
        // The ids apply() returns are approvals this event has settled; their clients are told to
        // ask for themselves.
        settle(board_.apply(message->event, std::nullopt, now()));
        publish();
        return;
    }
    if (!canPresent()) {
        // Answered without touching the board, so a request that cannot be shown leaves no
        // approval behind.
        connection->reply(AgentWireReply::encode(AgentDecision::ask));
        return;
    }
    const std::uint64_t id = nextApprovalID_++;
    // The map and the board both know the id before onClose() is set, so a close reported from
    // then on finds both entries.
    waiting_.insert(id, connection);
    board_.apply(message->event, id, now());
    const QPointer<QObject> self(this);
    connection->onClose([self, id](LocalSocketConnection&) {
        postToMainThread(self, [self, id] {
            if (auto* service = qobject_cast<AgentActivityService*>(self.data())) {
                service->waiterClosed(id);
            }
        });
    });
    const auto& pending = board_.pending();
    const auto found = std::find_if(pending.begin(), pending.end(), [id](const PendingApproval& p) { return p.id == id; });
    if (found != pending.end()) {
        onNewApproval(*found);
    }
    publish();
}

void AgentActivityService::settle(const QList<std::uint64_t>& ids) {
    for (const std::uint64_t id : ids) {
        if (const auto connection = waiting_.take(id)) {
            connection->reply(AgentWireReply::encode(AgentDecision::ask));
        }
    }
}

void AgentActivityService::waiterClosed(std::uint64_t id) {
    waiting_.remove(id);
    if (board_.resolve(id, now())) {
        publish();
    }
}

void AgentActivityService::answer(std::uint64_t id, AgentDecision decision) {
    // take() removes the entry as it finds it, so a second answer to the same id gets no
    // connection and returns.
    const auto connection = waiting_.take(id);
    if (!connection) {
        return;
    }
    board_.resolve(id, now());
    connection->reply(AgentWireReply::encode(decision));
    publish();
}

void AgentActivityService::publish() {
    const double at = now();
    // Pruning comes before display(), and both use the same instant, so the display is not built
    // from entries that have just run out.
    board_.prune(at);
    auto next = board_.display(showWorking_, at);
    if (next != display_) {
        display_ = std::move(next);
        Q_EMIT displayChanged();
    }
    // Needed even when the display is unchanged, since the board's next deadline may have moved.
    scheduleExpiry();
}

void AgentActivityService::scheduleExpiry() {
    expiryTimer_.stop();
    const auto deadline = board_.nextDeadline();
    if (!deadline) {
        return;
    }
    // The margin makes the timer fire just after the deadline, when prune() can act on it. A
    // deadline 4 s ahead gives about 4010 ms; one that passed 0.1 s ago gives -0.09 s, which the
    // minimum raises to 50 ms so the timer cannot spin. The cap of one day also keeps the value
    // within an int.
    const double seconds = std::max(*deadline - now() + expiryMargin, expiryMinimum);
    // Far deadlines (a session going stale) are re-armed by every publish anyway.
    const double milliseconds = std::min(std::ceil(seconds * 1000), 86400000.0);
    expiryTimer_.start(static_cast<int>(milliseconds));
}

}  // namespace orbly
