#pragma once

#include "kit/media/now_playing_info.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orbly {

// Every player session the providers report, with duplicates merged and the one the user
// most likely cares about first. Providers are numbered by precedence (lower wins); times
// are on the caller's clock (the app passes the system uptime).
struct NowPlayingSessionList {
    struct Entry {
        NowPlayingInfo info;
        int provider;
        // When the session last went from not playing to playing; 0 when it has not been
        // seen playing since it was first reported.
        double startedAt;
        // When its provider last reported it.
        double seenAt;

        bool operator==(const Entry&) const = default;
    };

    // Grouped by provider in update order; not the display order.
    std::vector<Entry> entries;
    // The session identifier the user pinned; none follows the first ordered session.
    std::optional<QString> pinnedID;
    // The session the user last sent a command to (from the card or the peek) and when:
    // followed while it is listed, until another session starts playing after the act. A
    // pause is an act on the session, not its end.
    std::optional<QString> actedID;
    double actedAt = 0;
    // When the playing sessions last reported had started, and when they were last
    // reported, by identifier: a session handed on to another provider (one that reads the
    // same player another way) within `handOverSeconds` keeps its place in the order.
    struct Started {
        double at;
        double seenAt;
        bool operator==(const Started&) const = default;
    };
    std::map<QString, Started> startedBefore;
    static constexpr double handOverSeconds = 10;

    // Replaces everything the provider reported before; may drop the pin.
    void update(int provider, const std::vector<NowPlayingInfo>& sessions, double now);
    void remove(int provider);

    // Merged by identifier and sorted: playing first, later start, later report, then id.
    std::vector<Entry> ordered() const;
    std::vector<NowPlayingInfo> sessions() const;
    // The pinned session while it is listed, else the session acted on while it is
    // listed, else the first ordered one.
    std::optional<Entry> current() const;
    std::optional<NowPlayingInfo> currentInfo() const;
    bool hasChoice() const;

    // None unpins; an identifier no ordered session has changes nothing.
    void pin(const std::optional<QString>& id);
    // Notes a command sent to the session at `now` (the update clock).
    void act(const QString& id, double now);

    bool operator==(const NowPlayingSessionList&) const = default;
};

// Decides when a track change is worth a short flash of the new title.
struct TrackChangeDetector {
    std::optional<QString> lastTitle;
    std::optional<QString> lastArtist;

    // True when the info starts a new track while playing. The first info only primes;
    // an artist change where either side is empty does not count; a change while paused
    // is remembered but not flashed.
    bool observe(const std::optional<NowPlayingInfo>& info);

    bool operator==(const TrackChangeDetector&) const = default;
};

}  // namespace orbly
