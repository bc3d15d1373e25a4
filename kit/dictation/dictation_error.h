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
        // The window the text was for is gone or would not take the keyboard: the text is
        // on the clipboard instead.
        targetLost,
        // The engine gave no text in the time it has after the end of the audio.
        engineTookTooLong,
        // The external engine may not be run; the detail is the reason, as the user reads it.
        engineRefused,
    };

    Kind kind = Kind::cancelled;
    SystemPermission permission = SystemPermission::microphone;  // permissionDenied only
    QString detail;                                              // engine and engineRefused only

    static DictationError permissionDenied(SystemPermission permission) {
        return {Kind::permissionDenied, permission, {}};
    }
    static DictationError engine(const QString& detail) { return {Kind::engine, SystemPermission::microphone, detail}; }
    static DictationError engineRefused(const QString& reason) {
        return {Kind::engineRefused, SystemPermission::microphone, reason};
    }
    static DictationError of(Kind kind) { return {kind, SystemPermission::microphone, {}}; }

    // A permission failure compares the permission, an engine failure or a refused engine
    // the detail text, every other kind compares by kind.
    bool operator==(const DictationError& other) const;

    // The short localised text of the ears, peeks and cards; an engine failure's detail
    // is never part of it, a refused engine's reason is.
    QString message() const;
};

}  // namespace orbly
