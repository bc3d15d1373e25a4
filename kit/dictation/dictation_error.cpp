/*
 * Compares dictation failures and words them for the user. Both methods branch on the kind first
 * and read the permission or detail only for kinds that carry one, so leftover values in the other
 * fields have no effect.
 */
#include "kit/dictation/dictation_error.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

namespace orbly {

bool DictationError::operator==(const DictationError& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::permissionDenied:
        return permission == other.permission;
    case Kind::engine:
    case Kind::engineRefused:
        // Plain equality is tried first to spare the normalising. NFC then makes an "é" stored as
        // one code point equal to "e" plus a combining accent.
        return detail == other.detail || text::nfc(detail) == text::nfc(other.detail);
    // A new kind that carries a payload needs its own case above; here two errors with different
    // payloads would compare equal.
    default:
        return true;
    }
}

QString DictationError::message() const {
    // The literals contain non-ASCII dashes, hence the UTF-8 decoding before the lookup.
    const auto text = [](const char* english) { return L10n::string(QString::fromUtf8(english)); };
    switch (kind) {
    case Kind::permissionDenied:
        switch (permission) {
        case SystemPermission::microphone:
            return text("Allow the microphone to dictate");
        case SystemPermission::speechRecognition:
            return text("Allow Speech Recognition to dictate");
        case SystemPermission::accessibility:
            return text("Allow Accessibility to insert");
        case SystemPermission::inputMonitoring:
            return text("Allow Input Monitoring for this key");
        case SystemPermission::systemAudioRecording:
            return text("Allow system audio recording");
        }
        // Covers a permission value outside the enumerators, which would otherwise fall through
        // into the engine case.
        return text("Dictation failed");
    case Kind::engine:
        return text("Dictation failed");
    case Kind::microphoneBusy:
        return text("Mic busy");
    case Kind::noSpeech:
        return text("No speech");
    case Kind::secureField:
        return text("Secure field \u2014 not inserted");
    case Kind::localeUnavailable:
        return text("Not available offline");
    case Kind::assetsMissing:
        return text("Speech model not installed");
    case Kind::unsupportedSystem:
        return text("Needs a newer system");
    case Kind::timeLimit:
        return text("Stopped at 10 minutes");
    case Kind::insertionFailed:
        return text("Couldn't insert the text");
    case Kind::cancelled:
        return text("Cancelled");
    case Kind::targetLost:
        return text("Not inserted \u2014 copied to the clipboard");
    case Kind::engineTookTooLong:
        return text("The engine took too long");
    case Kind::engineRefused:
        // The detail fills the %@ placeholder as it stands, without a lookup of its own.
        return L10n::format(QStringLiteral("External engine not used: %@"), {detail});
    }
    return text("Dictation failed");
}

}  // namespace orbly
