#pragma once

#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_segment.h"
#include "kit/dictation/system_permission.h"

#include <optional>
#include <utility>

namespace orbly {

// One element of an engine's output: ready first, then levels and segments in any order,
// then exactly one of finished or failed.
struct DictationEvent {
    enum class Kind { ready, level, segment, failed, finished };

    Kind kind = Kind::ready;
    double level = 0;                        // level only: the input level, 0...1
    std::optional<DictationSegment> segment;  // segment only
    DictationError error;                    // failed only

    static DictationEvent ready() { return {}; }
    static DictationEvent levelOf(double level) { return {Kind::level, level, std::nullopt, {}}; }
    static DictationEvent segmentOf(DictationSegment segment) {
        return {Kind::segment, 0, std::move(segment), {}};
    }
    static DictationEvent failed(DictationError error) { return {Kind::failed, 0, std::nullopt, std::move(error)}; }
    static DictationEvent finished() { return {Kind::finished, 0, std::nullopt, {}}; }

    // finished or failed: nothing follows it.
    bool isTerminal() const { return kind == Kind::finished || kind == Kind::failed; }

    // The kind and its payload.
    bool operator==(const DictationEvent& other) const;
};

// What an engine can do for a locale.
struct DictationAvailability {
    // Failed: the recogniser cannot run for a reason of its own, which `error` tells.
    enum class Kind { needsPermission, available, needsAssets, unsupportedLocale, unsupportedSystem, failed };

    Kind kind = Kind::available;
    SystemPermission permission = SystemPermission::microphone;  // needsPermission only
    DictationError error = {};                                   // failed only

    static DictationAvailability needsPermission(SystemPermission permission) {
        return {Kind::needsPermission, permission, {}};
    }
    static DictationAvailability of(Kind kind) { return {kind, SystemPermission::microphone, {}}; }
    static DictationAvailability failed(DictationError error) {
        return {Kind::failed, SystemPermission::microphone, std::move(error)};
    }

    bool operator==(const DictationAvailability& other) const {
        return kind == other.kind && (kind != Kind::needsPermission || permission == other.permission) &&
               (kind != Kind::failed || error == other.error);
    }
};

}  // namespace orbly
