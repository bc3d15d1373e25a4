/*
 * Merges the sessions that several providers report into one ordered list and picks the one to
 * show. update() swaps in one provider's report, carries start times over and then drops an
 * outdated act or pin. The queries go through ordered(), which folds entries with the same
 * identifier into one. TrackChangeDetector works apart from the list, on successive snapshots.
 */
#include "kit/media/now_playing_session_list.h"

#include <algorithm>
#include <QStringList>

namespace orbly {

void NowPlayingSessionList::update(int provider, const std::vector<NowPlayingInfo>& sessions,
                                   double now) {
    // Built aside because the lookups below still need the old entries. Sessions this provider no
    // longer reports are simply not carried over.
    std::vector<Entry> next;
    next.reserve(entries.size() + sessions.size());
    for (const auto& entry : entries) {
        if (entry.provider != provider) {
            next.push_back(entry);
        }
    }
    // Expired before the lookup below, so a start time last confirmed too long ago is not handed
    // over.
    std::erase_if(startedBefore, [now](const auto& item) { return now - item.second.seenAt > handOverSeconds; });

    QStringList seen;
    for (const auto& info : sessions) {
        const QString id = info.id();
        if (seen.contains(id)) {
            continue;  // the first report of an identifier wins
        }
        seen.append(id);

        const auto previous = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.provider == provider && e.info.id() == id;
        });
        const bool hasPrevious = previous != entries.end();
        double startedAt = hasPrevious ? previous->startedAt : 0.0;
        // Only a switch to playing sets a new start: playing since 100 and paused at 140 keeps
        // 100, resumed at 150 gives 150. A session not yet seen playing has 0.
        if (info.isPlaying && (!hasPrevious || !previous->info.isPlaying)) {
            startedAt = now;
            // Still playing since it was last reported, by this provider or another.
            if (const auto before = startedBefore.find(id); !hasPrevious && before != startedBefore.end()) {
                // If another provider reported the start as 100 and this one first lists the
                // session at 130, it stays 100 and keeps its place in the order.
                startedAt = before->second.at;
            }
        }
        next.push_back(Entry{info, provider, startedAt, now});
    }
    for (const auto& entry : next) {
        if (entry.provider == provider) {
            // Reported here: a later hand-over starts from this entry again.
            if (entry.info.isPlaying) {
                startedBefore[entry.info.id()] = Started{entry.startedAt, now};
            } else {
                // A paused report ends the hand-over for this identifier, whichever provider
                // recorded it.
                startedBefore.erase(entry.info.id());
            }
        }
    }
    entries = std::move(next);
    if (entries.empty()) {
        startedBefore.clear();
    }

    // Another session that started playing after the act takes the card back.
    if (actedID && std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            // Strictly later: a session that started at the very moment of the act does not end
            // it.
            return e.info.id() != *actedID && e.startedAt > actedAt;
        })) {
        actedID.reset();
    }

    if (pinnedID) {
        // Checked against all providers, so a pin survives as long as one of them still lists the
        // session.
        const auto merged = ordered();
        const bool stillListed = std::any_of(merged.begin(), merged.end(), [&](const Entry& e) {
            return e.info.id() == *pinnedID;
        });
        if (!stillListed) {
            pinnedID.reset();
        }
    }
}

void NowPlayingSessionList::remove(int provider) {
    // With time 0 the age of a recorded start is negative, so none expires here; they are cleared
    // only if the list ends up empty.
    update(provider, {}, 0);
}

std::vector<NowPlayingSessionList::Entry> NowPlayingSessionList::ordered() const {
    std::vector<Entry> merged;
    std::vector<QString> ids;
    for (const auto& entry : entries) {
        const QString id = entry.info.id();
        const auto at = std::find(ids.begin(), ids.end(), id);
        if (at == ids.end()) {
            merged.push_back(entry);
            ids.push_back(id);
            continue;
        }
        Entry& kept = merged[static_cast<std::size_t>(at - ids.begin())];
        // Both maxima are taken before kept may be overwritten, then written back. The lower
        // provider number supplies the info, while the times are the latest from either.
        const double startedAt = std::max(kept.startedAt, entry.startedAt);
        const double seenAt = std::max(kept.seenAt, entry.seenAt);
        if (entry.provider < kept.provider) {
            kept = entry;
        }
        kept.startedAt = startedAt;
        kept.seenAt = seenAt;
    }

    std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) {
        if (a.info.isPlaying != b.info.isPlaying) {
            return a.info.isPlaying;
        }
        if (a.startedAt != b.startedAt) {
            return a.startedAt > b.startedAt;
        }
        if (a.seenAt != b.seenAt) {
            return a.seenAt > b.seenAt;
        }
        // Identifiers are unique after the merge, so this last step settles every tie.
        return a.info.id() < b.info.id();
    });
    return merged;
}

std::vector<NowPlayingInfo> NowPlayingSessionList::sessions() const {
    std::vector<NowPlayingInfo> infos;
    for (const auto& entry : ordered()) {
        infos.push_back(entry.info);
    }
    return infos;
}

std::optional<NowPlayingSessionList::Entry> NowPlayingSessionList::current() const {
    const auto merged = ordered();
    if (merged.empty()) {
        return std::nullopt;
    }
    // The pin outranks the act. An identifier that is not listed is passed over, and the first
    // session in order is the fallback.
    for (const auto& followed : {pinnedID, actedID}) {
        if (!followed) {
            continue;
        }
        for (const auto& entry : merged) {
            if (entry.info.id() == *followed) {
                return entry;
            }
        }
    }
    return merged.front();
}

std::optional<NowPlayingInfo> NowPlayingSessionList::currentInfo() const {
    if (auto entry = current()) {
        return entry->info;
    }
    return std::nullopt;
}

bool NowPlayingSessionList::hasChoice() const {
    return ordered().size() > 1;
}

void NowPlayingSessionList::pin(const std::optional<QString>& id) {
    if (!id) {
        pinnedID.reset();
        return;
    }
    const auto merged = ordered();
    // An unlisted identifier is ignored and the earlier pin stays.
    if (std::any_of(merged.begin(), merged.end(),
                    [&](const Entry& e) { return e.info.id() == *id; })) {
        pinnedID = id;
    }
}

void NowPlayingSessionList::act(const QString& id, double now) {
    // Not checked against the list; current() skips it until it is listed.
    actedID = id;
    actedAt = now;
}

bool TrackChangeDetector::observe(const std::optional<NowPlayingInfo>& info) {
    if (!info) {
        // The last track is kept, so the same one returning after a gap is no change.
        return false;
    }
    if (!lastTitle) {
        lastTitle = info->title;
        lastArtist = info->artist;
        return false;
    }
    const QString previousArtist = lastArtist.value_or(QString());
    // Artists count only when both are known, so one that arrives late for the same title is no
    // change.
    const bool changed = info->title != *lastTitle ||
                         (!previousArtist.isEmpty() && !info->artist.isEmpty() &&
                          previousArtist != info->artist);
    lastTitle = info->title;
    lastArtist = info->artist;
    // The track was stored even if paused, so resuming it later is not reported as a change.
    return changed && info->isPlaying;
}

}  // namespace orbly
