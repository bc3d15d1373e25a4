#pragma once

#include "kit/agents/agent_board.h"
#include "kit/agents/agent_event.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orbly {

class Clock;
class LocalSocketConnection;
class LocalSocketServer;
struct AgentWireMessage;

// The app's end of the agent socket. orbly-hook's events go onto the board; a permission
// request keeps its connection open until the user answers it, a later event of its
// session settles it ("ask"), its client gives up, or the service is switched off (closed
// without a reply). `display` is what the overlay shows now. The socket work runs on the
// queue "orbly.socket"; everything else, callbacks included, on the main thread.
class AgentActivityService : public QObject {
    Q_OBJECT
public:
    static constexpr double staleAfter = 1800;
    static constexpr double peekDuration = 4;
    static constexpr double expiryMinimum = 0.05;
    static constexpr double expiryMargin = 0.01;

    struct Options {
        // Where the server listens; empty: the agent socket path of this user.
        std::string socketPath;
        // The peer every connection must belong to; none: getuid().
        std::optional<uid_t> allowedUID;
        // The board's uptime; null: the system clock.
        std::shared_ptr<const Clock> clock;
    };

    explicit AgentActivityService(Options options = {}, QObject* parent = nullptr);
    ~AgentActivityService() override;

    // Switches the server on or off; the same value again changes nothing. A server that
    // cannot start leaves the service off; the next call with true tries again.
    void setActive(bool active);
    bool isActive() const { return server_ != nullptr; }
    // Off as above, and the expiry timer cancelled.
    void stop();
    // The user's answer to an approval still waiting; nothing otherwise.
    void answer(std::uint64_t id, AgentDecision decision);
    // Prunes the board, recomputes `display` and re-arms the expiry timer.
    void publish();

    const std::optional<AgentDisplay>& display() const { return display_; }
    bool showWorking() const { return showWorking_; }
    void setShowWorking(bool value) { showWorking_ = value; }
    AgentBoard& board() { return board_; }
    const AgentBoard& board() const { return board_; }

    // Asked for every permission request that waits for an answer.
    std::function<bool()> canPresent = [] { return false; };
    // Told once per approval that starts waiting.
    std::function<void(const PendingApproval&)> onNewApproval = [](const PendingApproval&) {};

    // For tests.
    const QTimer& expiryTimer() const { return expiryTimer_; }
    std::uint64_t nextApprovalID() const { return nextApprovalID_; }
    qsizetype waitingCount() const { return waiting_.size(); }
    const std::string& socketPath() const { return socketPath_; }

Q_SIGNALS:
    void displayChanged();

private:
    void handle(const std::optional<AgentWireMessage>& message, const std::shared_ptr<LocalSocketConnection>& connection);
    void waiterClosed(std::uint64_t id);
    void scheduleExpiry();
    void settle(const QList<std::uint64_t>& ids);
    double now() const;

    std::string socketPath_;
    uid_t allowedUID_;
    std::shared_ptr<const Clock> clock_;
    AgentBoard board_{staleAfter, peekDuration};
    std::optional<AgentDisplay> display_;
    bool showWorking_ = true;
    std::unique_ptr<LocalSocketServer> server_;
    QHash<std::uint64_t, std::shared_ptr<LocalSocketConnection>> waiting_;
    std::uint64_t nextApprovalID_ = 1;
    QTimer expiryTimer_;
};

}  // namespace orbly
