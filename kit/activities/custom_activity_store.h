#pragma once

#include "kit/activities/custom_activity.h"
#include "kit/activities/custom_activity_command.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace orbly {

// The scripts-and-builds activities that are running, and what each command does to
// them. Times are seconds on one clock of the caller's choosing; the store only
// subtracts and compares them.
class CustomActivityStore {
public:
    static constexpr std::size_t maxEntries = 16;

    struct Entry {
        CustomActivity activity;  // always running while stored
        double updatedAt = 0;
        std::optional<std::int32_t> pid;  // the owner; the entry goes when it exits

        bool operator==(const Entry&) const = default;
    };

    struct Effect {
        enum class Kind { ended, changed, unknownID, full };

        Kind kind = Kind::changed;
        std::optional<CustomActivity> activity;  // ended only: the final activity

        static Effect endedWith(CustomActivity activity) { return {Kind::ended, std::move(activity)}; }
        static Effect of(Kind kind) { return {kind, std::nullopt}; }

        bool operator==(const Effect&) const = default;
    };

    // A stale time below 1 second, or NaN, becomes 1.
    explicit CustomActivityStore(double staleAfter);

    double staleAfter() const { return staleAfter_; }
    const std::map<QString, Entry>& entries() const { return entries_; }

    // Applies a command at `now`. An end for an unknown id gives unknownID, a 17th id
    // gives full; both leave the store unchanged.
    Effect apply(const CustomActivityCommand& command, double now);
    // Removes every entry owned by `pid`; whether any went.
    bool removeOwned(std::int32_t pid);
    // Removes entries not updated for staleAfter seconds, except those whose owner is
    // alive, which are renewed at `now`. Whether any entry went.
    bool expire(double now, const std::function<bool(std::int32_t)>& isAlive);
    // The earliest time an entry becomes stale.
    std::optional<double> nextExpiry() const;
    // The most recently updated activity; on equal times the smaller id.
    std::optional<CustomActivity> current() const;
    std::set<std::int32_t> ownerPIDs() const;

    bool operator==(const CustomActivityStore&) const = default;

private:
    double staleAfter_;
    std::map<QString, Entry> entries_;
};

// The title made from an id: dashes and underscores become spaces and the first
// character is upper-cased ("build-ios_app" gives "Build ios app").
QString titleFromActivityID(const QString& id);

}  // namespace orbly
