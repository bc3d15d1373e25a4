#pragma once

#include "kit/agents/agent_event.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// What the coding agents are doing, as the app keeps it for the overlay under the notch:
// the sessions at work, the permission requests waiting for the user, and one short notice.
// A plain value with pure operations; all times are seconds of system uptime passed in.
namespace orbly {

// One session of one agent.
struct AgentSessionKey {
    CodingAgent agent = CodingAgent::claude;
    QString sessionID;

    bool operator==(const AgentSessionKey&) const = default;
};

// Combines the agent's raw value, then the session identifier.
size_t qHash(const AgentSessionKey& key, size_t seed = 0) noexcept;

// A permission request waiting for the user.
struct PendingApproval {
    // Chosen by the owner, unique on the board.
    std::uint64_t id = 0;
    AgentSessionKey key;
    QString project;
    // "Tool" when the event named none.
    QString tool;
    std::optional<QString> preview;
    double receivedAt = 0;

    // "Claude Code · web", or the display name alone without a project.
    QString title() const;

    bool operator==(const PendingApproval&) const = default;
};

// A short notice.
class AgentPeek {
public:
    // Raised by a stopped event.
    struct Finished {
        CodingAgent agent = CodingAgent::claude;
        QString project;
        bool operator==(const Finished&) const = default;
    };
    // Raised by a notification that carries a message.
    struct Notice {
        CodingAgent agent = CodingAgent::claude;
        QString project;
        QString message;
        bool operator==(const Notice&) const = default;
    };
    using Payload = std::variant<Finished, Notice>;

    AgentPeek(Finished finished) : payload_(std::move(finished)) {}
    AgentPeek(Notice notice) : payload_(std::move(notice)) {}

    const Payload& payload() const { return payload_; }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&payload_);
    }

    bool operator==(const AgentPeek&) const = default;

private:
    Payload payload_;
};

// What the overlay shows now.
class AgentDisplay {
public:
    struct Approval {
        PendingApproval approval;
        // How many further approvals wait behind it.
        std::int64_t queued = 0;
        bool operator==(const Approval&) const = default;
    };
    struct Peek {
        AgentPeek peek;
        bool operator==(const Peek&) const = default;
    };
    struct Working {
        CodingAgent agent = CodingAgent::claude;
        QString project;
        // The number of sessions on the board.
        std::int64_t count = 0;
        bool operator==(const Working&) const = default;
    };
    using Payload = std::variant<Approval, Peek, Working>;

    AgentDisplay(Approval approval) : payload_(std::move(approval)) {}
    AgentDisplay(Peek peek) : payload_(std::move(peek)) {}
    AgentDisplay(Working working) : payload_(std::move(working)) {}

    const Payload& payload() const { return payload_; }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&payload_);
    }

    bool operator==(const AgentDisplay&) const = default;

private:
    Payload payload_;
};

class AgentBoard {
public:
    struct Session {
        // The project of the last event that created or replaced the session.
        QString project;
        // Uptime of the last event that touched the session.
        double lastEvent = 0;
        bool operator==(const Session&) const = default;
    };

    // An empty board. The app uses 1800 s and 4 s.
    AgentBoard(double staleAfter, double peekDuration) : staleAfter(staleAfter), peekDuration(peekDuration) {}

    const QHash<AgentSessionKey, Session>& sessions() const { return sessions_; }
    const QList<PendingApproval>& pending() const { return pending_; }
    const std::optional<AgentPeek>& peek() const { return peek_; }
    const std::optional<double>& peekUntil() const { return peekUntil_; }
    qsizetype sessionCount() const { return sessions_.size(); }

    // Applies one event and returns the identifiers of the approvals it settled, in queue
    // order; the owner answers each of their waiting requests with "ask". `approvalID` goes
    // only with a permission request that the owner will put before the user.
    QList<std::uint64_t> apply(const AgentEvent& event, std::optional<std::uint64_t> approvalID, double now);

    // Removes the approval with that identifier and touches its session; nothing when no
    // approval has it.
    std::optional<PendingApproval> resolve(std::uint64_t id, double now);

    // Ends a notice whose time is up and drops idle sessions without approvals. True when
    // anything changed. Approvals are never pruned.
    bool prune(double now);

    // The earliest uptime at which pruning would change the board, also when it has
    // already passed; nothing when nothing would.
    std::optional<double> nextDeadline() const;

    // The approval first, else a live notice, else (when asked) the most recent session.
    // Neither prunes nor changes the board.
    std::optional<AgentDisplay> display(bool includeWorking, double now) const;

    void dismissPeek();

    bool operator==(const AgentBoard&) const = default;

    // Seconds without events after which a session is dropped.
    double staleAfter;
    // Seconds a notice stays.
    double peekDuration;

private:
    void upsert(const AgentSessionKey& key, const QString& project, double now);
    void touch(const AgentSessionKey& key, double now);
    QList<std::uint64_t> settle(const AgentSessionKey& key);
    void raise(AgentPeek peek, double now);

    QHash<AgentSessionKey, Session> sessions_;
    QList<PendingApproval> pending_;
    std::optional<AgentPeek> peek_;
    std::optional<double> peekUntil_;
};

// The overlay's texts for board states.
class AgentText {
public:
    AgentText() = delete;

    // "Claude finished in web", or "Claude finished" without a project (localised).
    static QString finished(CodingAgent agent, const QString& project);
    // "3 agents working" (localised) for two or more; else "Claude · web", or "Claude is
    // working" (localised) without a project.
    static QString working(CodingAgent agent, const QString& project, std::int64_t count);
    // The first ⌈(limit − 1) / 2⌉ characters, "…" and the last ⌊(limit − 1) / 2⌋ when the
    // text is longer than limit (and limit is at least 2); else the text unchanged.
    static QString middleTruncated(const QString& text, qsizetype limit);
};

}  // namespace orbly
