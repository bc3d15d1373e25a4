#pragma once

#include "kit/calls/call_context.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// One process that owns audio, as the audio system lists it.
struct AudioProcessInfo {
    std::int32_t pid = 0;
    std::optional<QString> bundleID;  // absent for processes without one

    bool operator==(const AudioProcessInfo&) const = default;
};

// Which audio a call transcript captures: the listed processes mixed down, all system
// audio but this app's own, or nothing.
struct CallTapPlan {
    enum class Kind { processes, systemWideExcludingSelf, unavailable };

    Kind kind = Kind::unavailable;
    std::vector<std::int32_t> processIDs;  // processes only

    static CallTapPlan processes(std::vector<std::int32_t> ids) { return {Kind::processes, std::move(ids)}; }
    static CallTapPlan systemWideExcludingSelf() { return {Kind::systemWideExcludingSelf, {}}; }
    static CallTapPlan unavailable() { return {Kind::unavailable, {}}; }

    // The processes of the call: the ones the detection attributed to it that are still
    // listed, plus every listed process of the call app's helper family, sorted; never this
    // app (its process id, or a process with its bundle identifier in any letter case).
    // With no match, the fallback for the call's source: nothing for call apps and
    // huddles, all system audio but ours for the rest.
    static CallTapPlan plan(const CallContext& call, const std::vector<AudioProcessInfo>& processes,
                            std::int32_t ownPID, const std::optional<QString>& ownBundleID);

    bool canCapture() const { return kind != Kind::unavailable; }
    bool isSystemWide() const { return kind == Kind::systemWideExcludingSelf; }

    // Same kind; for processes the same ids in the same order.
    bool operator==(const CallTapPlan& other) const;
};

// The call apps whose audio plays from helper processes with identifiers of their own.
namespace CallTapTargets {

// Call app (lower case) → helper entries as written: an entry ending in "." is a prefix;
// any other covers itself and its dotted sub-identifiers. Built once, read-only.
const QHash<QString, QStringList>& helperFamilies();

// The app identifier lower-cased, then its helper entries lower-cased in table order.
QStringList bundleIDs(const QString& appBundleID);

// Whether a process with the bundle identifier `candidate` belongs to the app: the app
// itself, a dotted sub-identifier of it, or one of its helper family. Letter case is
// ignored on both sides.
bool matches(const QString& candidate, const QString& appBundleID);

}  // namespace CallTapTargets

}  // namespace orbly
