/*
 * Tracks coding-agent sessions, the approvals they wait for and one short peek, and chooses which
 * of these to display. Events enter through apply, which returns the ids of approvals the event
 * has settled, so that the caller can finish them; resolve takes out a single approval by id. Time
 * is passed in by the caller: nextDeadline tells when prune next has something to drop, and all
 * calls must use the same clock. Sessions, approvals and the peek are separate stores, so an
 * approval can outlive its session's entry.
 */
#include "kit/agents/agent_board.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <QSet>

#include <algorithm>

namespace orbly {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");
const QString kEllipsis = QStringLiteral("\u2026");

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QString> optionalText(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return qText(*text);
}

// String order by Unicode code points (UTF-16 order differs above the surrogates).
bool codePointLess(const QString& a, const QString& b) {
    return a.toUcs4() < b.toUcs4();
}

}  // namespace

// Mixes in the agent as well as the session id, so equal ids of different agents spread apart.
size_t qHash(const AgentSessionKey& key, size_t seed) noexcept {
    return qHashMulti(seed, qText(toString(key.agent)), key.sessionID);
}

QString PendingApproval::title() const {
    const QString name = qText(displayName(key.agent));
    return project.isEmpty() ? name : name + kSeparator + project;
}

// Creates the session or replaces its project and time.
void AgentBoard::upsert(const AgentSessionKey& key, const QString& project, double now) {
    sessions_.insert(key, Session{project, now});
}

// Refreshes a known session only. An event that arrives after the session was removed does not
// bring it back.
void AgentBoard::touch(const AgentSessionKey& key, double now) {
    if (const auto it = sessions_.find(key); it != sessions_.end()) {
        it->lastEvent = now;
    }
}

// Removes all approvals of one session and returns their ids in the order they were pending; other
// sessions' approvals keep their order, on which display relies.
QList<std::uint64_t> AgentBoard::settle(const AgentSessionKey& key) {
    QList<std::uint64_t> settled;
    QList<PendingApproval> kept;
    for (const auto& approval : std::as_const(pending_)) {
        if (approval.key == key) {
            settled.append(approval.id);
        } else {
            kept.append(approval);
        }
    }
    pending_ = std::move(kept);
    return settled;
}

// A new peek replaces the one showing and starts a full duration of its own.
void AgentBoard::raise(AgentPeek peek, double now) {
    peek_ = std::move(peek);
    peekUntil_ = now + peekDuration;
}

QList<std::uint64_t> AgentBoard::apply(const AgentEvent& event, std::optional<std::uint64_t> approvalID, double now) {
    const AgentSessionKey key{event.agent, qText(event.sessionID)};
    const QString project = qText(event.project);
    // The same fallback name is used for the request and for the finished tool, so the two still
    // match when neither names its tool.
    const QString tool = event.tool ? qText(*event.tool) : QStringLiteral("Tool");
    const std::optional<QString> preview = optionalText(event.preview);

    switch (event.kind) {
    case AgentEventKind::promptSubmitted:
        upsert(key, project, now);
        return settle(key);

    case AgentEventKind::permissionRequest:
        upsert(key, project, now);
        // Without an id there is nothing to resolve later, so only the session is recorded.
        if (approvalID) {
            pending_.append(PendingApproval{*approvalID, key, project, tool, preview, now});
        }
        return {};

    case AgentEventKind::toolFinished: {
        touch(key, now);
        // Approval and finished tool are paired by session, tool and preview, as the event carries
        // no approval id here. Of two identical requests the older is settled first, and the
        // second waits for another event.
        const auto match = std::find_if(pending_.cbegin(), pending_.cend(), [&](const PendingApproval& approval) {
            return approval.key == key && approval.tool == tool && approval.preview == preview;
        });
        if (match == pending_.cend()) {
            return {};
        }
        // Copied out first, because removing from the list invalidates `match`.
        const std::uint64_t id = match->id;
        pending_.removeIf([id](const PendingApproval& approval) { return approval.id == id; });
        return {id};
    }

    case AgentEventKind::notification: {
        touch(key, now);
        // This kind of notification refreshes the session but raises no notice.
        if (event.detail == std::optional<std::string>("permission_prompt")) {
            return {};
        }
        // A session that already waits for an approval gets no notice on top of it.
        const bool waiting = std::any_of(pending_.cbegin(), pending_.cend(),
                                         [&key](const PendingApproval& approval) { return approval.key == key; });
        if (waiting || !event.message || event.message->empty()) {
            return {};
        }
        raise(AgentPeek::Notice{event.agent, project, qText(*event.message)}, now);
        return {};
    }

    case AgentEventKind::stopped: {
        // The session goes at once instead of waiting to become stale, and the finished peek is
        // raised even if the session was unknown.
        sessions_.remove(key);
        auto settled = settle(key);
        raise(AgentPeek::Finished{event.agent, project}, now);
        return settled;
    }

    // Same clean-up as a stop, but without a peek.
    case AgentEventKind::sessionEnded:
        sessions_.remove(key);
        return settle(key);
    }
    return {};
}

std::optional<PendingApproval> AgentBoard::resolve(std::uint64_t id, double now) {
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [id](const PendingApproval& approval) { return approval.id == id; });
    if (it == pending_.end()) {
        return std::nullopt;
    }
    // Copied before the erase, which invalidates the iterator. The touch afterwards restarts the
    // session's stale time, since the approval no longer protects it from prune.
    PendingApproval approval = *it;
    pending_.erase(it);
    touch(approval.key, now);
    return approval;
}

bool AgentBoard::prune(double now) {
    bool changed = false;
    // The peek ends exactly at its deadline; display uses the opposite test, so both agree at that
    // instant.
    if (peekUntil_ && now >= *peekUntil_) {
        dismissPeek();
        changed = true;
    }
    // Sessions with a pending approval are exempt from going stale, however long the answer takes.
    QSet<AgentSessionKey> waiting;
    for (const auto& approval : std::as_const(pending_)) {
        waiting.insert(approval.key);
    }
    const auto removed = sessions_.removeIf([&](const QHash<AgentSessionKey, Session>::iterator& it) {
        return now - it.value().lastEvent >= staleAfter && !waiting.contains(it.key());
    });
    return changed || removed > 0;
}

// Must apply the same rules as prune. If a waiting session were counted here, its deadline could
// lie in the past while prune refuses to remove it, and a caller that sleeps until the deadline
// would wake again and again for nothing.
std::optional<double> AgentBoard::nextDeadline() const {
    std::optional<double> earliest = peekUntil_;
    QSet<AgentSessionKey> waiting;
    for (const auto& approval : pending_) {
        waiting.insert(approval.key);
    }
    for (auto it = sessions_.cbegin(); it != sessions_.cend(); ++it) {
        if (waiting.contains(it.key())) {
            continue;
        }
        const double stale = it.value().lastEvent + staleAfter;
        if (!earliest || stale < *earliest) {
            earliest = stale;
        }
    }
    return earliest;
}

// Approvals come before a peek, and a peek before working sessions, which appear only on request.
std::optional<AgentDisplay> AgentBoard::display(bool includeWorking, double now) const {
    if (!pending_.isEmpty()) {
        // The oldest approval is shown with the number of others behind it: three pending give the
        // first and 2.
        return AgentDisplay::Approval{pending_.first(), pending_.size() - 1};
    }
    // Tests the time itself, so an expired peek is hidden even before prune has cleared it.
    if (peek_ && peekUntil_ && now < *peekUntil_) {
        return AgentDisplay::Peek{*peek_};
    }
    if (includeWorking && !sessions_.isEmpty()) {
        // The most recent session; on equal times the identifier that sorts first, and
        // across agents with equal identifiers the agent listed first.
        auto chosen = sessions_.cbegin();
        // QHash iterates in no fixed order, so ties need a complete rule; otherwise the chosen
        // session could change between calls with the same data.
        for (auto it = std::next(sessions_.cbegin()); it != sessions_.cend(); ++it) {
            const double last = it.value().lastEvent;
            const double best = chosen.value().lastEvent;
            if (last > best) {
                chosen = it;
            } else if (last == best) {
                if (codePointLess(it.key().sessionID, chosen.key().sessionID) ||
                    (it.key().sessionID == chosen.key().sessionID && it.key().agent < chosen.key().agent)) {
                    chosen = it;
                }
            }
        }
        return AgentDisplay::Working{chosen.key().agent, chosen.value().project, sessions_.size()};
    }
    return std::nullopt;
}

void AgentBoard::dismissPeek() {
    peek_.reset();
    peekUntil_.reset();
}

QString AgentText::finished(CodingAgent agent, const QString& project) {
    const QString name = qText(shortName(agent));
    if (project.isEmpty()) {
        return L10n::format(QStringLiteral("%@ finished"), {name});
    }
    return L10n::format(QStringLiteral("%@ finished in %@"), {name, project});
}

QString AgentText::working(CodingAgent agent, const QString& project, std::int64_t count) {
    // From two sessions on, only the number is shown, and agent and project are ignored.
    if (count >= 2) {
        return L10n::format(QStringLiteral("%lld agents working"), {static_cast<long long>(count)});
    }
    const QString name = qText(shortName(agent));
    if (project.isEmpty()) {
        return L10n::format(QStringLiteral("%@ is working"), {name});
    }
    return name + kSeparator + project;
}

// Counts graphemes, so a character built from several code points is not cut apart. A limit of 6
// keeps 3 at the front and 2 at the back, plus the ellipsis; a limit of 5 keeps 2 and 2. A limit
// below 2 returns the text unchanged, however long it is.
QString AgentText::middleTruncated(const QString& text, qsizetype limit) {
    if (limit < 2 || text::graphemeCount(text) <= limit) {
        return text;
    }
    const qsizetype head = limit / 2;       // ⌈(limit − 1) / 2⌉
    const qsizetype tail = (limit - 1) / 2;  // ⌊(limit − 1) / 2⌋
    return text::graphemePrefix(text, head) + kEllipsis + text::graphemeSuffix(text, tail);
}

}  // namespace orbly
