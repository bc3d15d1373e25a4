/*
 * Keeps the running activities in a map keyed by id and applies commands to them at times the
 * caller supplies. apply creates, changes or ends an entry and reports which through Effect; an
 * ended activity leaves the map and lives on only in that result. Nothing here runs by itself:
 * nextExpiry tells when expire next has an entry to look at, and removeOwned drops the entries of
 * a process the caller names. Every applied change and every renewal moves updatedAt, which
 * decides both staleness and what current returns.
 */
#include "kit/activities/custom_activity_store.h"

#include "kit/activities/download_activity.h"
#include "kit/foundation/qstring_text.h"

#include <cmath>

namespace orbly {

QString titleFromActivityID(const QString& id) {
    QString title = id;
    title.replace(QLatin1Char('-'), QLatin1Char(' '));
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList characters = text::graphemes(title);
    if (characters.isEmpty()) {
        return title;
    }
    // Upper-cases the first grapheme as a whole, so a letter with combining marks is not split.
    // The rest is cut by the original grapheme's length, because upper-casing may change it.
    return text::uppercased(characters.front()) + title.mid(characters.front().size());
}

// NaN needs its own test because it compares false with 1.
CustomActivityStore::CustomActivityStore(double staleAfter)
    : staleAfter_(std::isnan(staleAfter) || staleAfter < 1 ? 1 : staleAfter) {}

CustomActivityStore::Effect CustomActivityStore::apply(const CustomActivityCommand& command, double now) {
    using Action = CustomActivityCommand::Action;
    const auto existing = entries_.find(command.id);

    if (command.action == Action::end) {
        if (existing == entries_.end()) {
            return Effect::of(Effect::Kind::unknownID);
        }
        // Copied because the erase below destroys the stored entry, whose title, symbol, progress
        // and message still feed the final activity.
        const Entry entry = existing->second;
        entries_.erase(existing);
        // An end without a status counts as success.
        const bool succeeded = command.succeeded.value_or(true);
        // Success shows full progress whatever was reached; a failure at 0.4 stays at 0.4.
        // Progress, symbol and pid in an end command are not used.
        CustomActivity final(entry.activity.id, command.title.value_or(entry.activity.title), entry.activity.symbol,
                             succeeded ? std::optional<double>(1.0) : entry.activity.progress,
                             succeeded ? CustomActivity::State::succeeded : CustomActivity::State::failed,
                             command.message ? command.message : entry.activity.message);
        return Effect::endedWith(std::move(final));
    }

    // An update or progress for an id that is not stored skips this block and creates the entry
    // below, just as a start does.
    if (existing != entries_.end() && (command.action == Action::update || command.action == Action::progress)) {
        Entry& entry = existing->second;
        if (command.title) {
            entry.activity.title = *command.title;
        }
        if (command.symbol) {
            entry.activity.symbol = *command.symbol;
        }
        if (command.message) {
            entry.activity.message = command.message;
        }
        if (command.progress) {
            entry.activity.progress = clampedFraction(command.progress);
        }
        if (command.pid) {
            entry.pid = command.pid;
        }
        // Even a command that carries no fields renews the entry.
        entry.updatedAt = now;
        entry.activity.state = CustomActivity::State::running;
        return Effect::of(Effect::Kind::changed);
    }

    // Only a new id can be refused, so restarting a stored one works with all 16 places taken.
    if (existing == entries_.end() && entries_.size() >= maxEntries) {
        return Effect::of(Effect::Kind::full);
    }
    const Entry* previous = existing != entries_.end() ? &existing->second : nullptr;
    QString title;
    if (command.title) {
        title = *command.title;
    } else if (previous) {
        title = previous->activity.title;
    } else {
        title = titleFromActivityID(command.id);
    }
    QString symbol;
    if (command.symbol) {
        symbol = *command.symbol;
    } else if (previous) {
        symbol = previous->activity.symbol;
    } else {
        symbol = CustomActivity::defaultSymbol;
    }
    std::optional<std::int32_t> pid = command.pid;
    if (!pid && previous) {
        pid = previous->pid;
    }
    // A restart inherits title, symbol and pid when they are not given, but progress and message
    // come from the command alone, so those of the earlier run do not linger.
    Entry entry{CustomActivity(command.id, title, symbol, command.progress, CustomActivity::State::running,
                               command.message),
                now, pid};
    entries_.insert_or_assign(command.id, std::move(entry));
    return Effect::of(Effect::Kind::changed);
}

bool CustomActivityStore::removeOwned(std::int32_t pid) {
    const std::size_t before = entries_.size();
    // An entry without a pid never equals the given one and stays.
    std::erase_if(entries_, [pid](const auto& item) { return item.second.pid == pid; });
    return entries_.size() != before;
}

bool CustomActivityStore::expire(double now, const std::function<bool(std::int32_t)>& isAlive) {
    bool removed = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        if (now - entry.updatedAt >= staleAfter_) {
            // An entry without an owner, or an empty isAlive, counts as not alive. A renewal is
            // not part of the returned value, though it does move nextExpiry.
            if (entry.pid && isAlive && isAlive(*entry.pid)) {
                entry.updatedAt = now;
            } else {
                // erase returns the next entry, so the increment at the end of the loop must be
                // skipped.
                it = entries_.erase(it);
                removed = true;
                continue;
            }
        }
        ++it;
    }
    return removed;
}

// Gives nothing for an empty store. The answer holds only until entries change, so ask again after
// apply, expire or removeOwned.
std::optional<double> CustomActivityStore::nextExpiry() const {
    std::optional<double> earliest;
    for (const auto& [id, entry] : entries_) {
        const double at = entry.updatedAt + staleAfter_;
        if (!earliest || at < *earliest) {
            earliest = at;
        }
    }
    return earliest;
}

std::optional<CustomActivity> CustomActivityStore::current() const {
    // The map runs in ascending id order, so keeping the first of equal times keeps the
    // smaller id.
    const Entry* best = nullptr;
    for (const auto& [id, entry] : entries_) {
        if (!best || entry.updatedAt > best->updatedAt) {
            best = &entry;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->activity;
}

// A process that owns several activities appears once, while removeOwned with its pid removes them
// all.
std::set<std::int32_t> CustomActivityStore::ownerPIDs() const {
    std::set<std::int32_t> pids;
    for (const auto& [id, entry] : entries_) {
        if (entry.pid) {
            pids.insert(*entry.pid);
        }
    }
    return pids;
}

}  // namespace orbly
