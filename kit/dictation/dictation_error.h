#pragma once

#include "kit/dictation/system_permission.h"

#include <QString>

namespace orbly {

// Every failure of a recognition run. A permission failure carries its permission, an
// engine failure a detail text; the other kinds carry nothing.
struct DictationError {
    enum class Kind {
        permissionDenied,
        engine,
        microphoneBusy,
        noSpeech,
        secureField,
        localeUnavailable,
        assetsMissing,
        unsupportedSystem,
        timeLimit,
        insertionFailed,
        cancelled,
    };

    Kind kind = Kind::cancelled;
    SystemPermission permission = SystemPermission::microphone;  // permissionDenied only
    QString detail;                                              // engine only

    static DictationError permissionDenied(SystemPermission permission) {
        return {Kind::permissionDenied, permission, {}};
    }
    static DictationError engine(const QString& detail) { return {Kind::engine, SystemPermission::microphone, detail}; }
    static DictationError of(Kind kind) { return {kind, SystemPermission::microphone, {}}; }

    // A permission failure compares the permission, an engine failure the detail text,
    // every other kind compares by kind.
    bool operator==(const DictationError& other) const;

    // The short localised text of the ears, peeks and cards; an engine failure's detail
    // is never part of it.
    QString message() const;
};

}  // namespace orbly
