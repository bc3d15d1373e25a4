/*
 * Words a failure for the user and compares two failures. Both methods switch on `kind` and read
 * just the payload that kind owns, so fields left at their defaults, or set for another kind, have
 * no influence. An engine error supplies its own text and a blocker takes its wording from the
 * gate's message(); the other kinds look theirs up through callTranscriptText.
 */
#include "kit/transcripts/call_transcript_failure.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString callTranscriptText(const char* english) {
    return L10n::string(QStringLiteral("CallTranscript"), QString::fromUtf8(english));
}

QString CallTranscriptFailure::message() const {
    switch (kind) {
    case Kind::permissionDenied:
        switch (permission) {
        case SystemPermission::microphone:
            return callTranscriptText("Allow the microphone in system settings to transcribe your side.");
        case SystemPermission::systemAudioRecording:
            return callTranscriptText("Allow system audio recording in system settings to transcribe the call.");
        // A permission other than the two above still gets a text, if a general one.
        default:
            return callTranscriptText("A permission is missing. Check Settings \u203A Calls.");
        }
    case Kind::tapFailed:
        return callTranscriptText("Couldn't capture the call's audio. Check system audio recording in system settings.");
    case Kind::engine:
        return error.message();
    case Kind::blocked:
        // Qualified, because the plain name would find this class's own message(), which takes no
        // argument.
        return orbly::message(blocker);
    case Kind::unsupportedSystem:
        return callTranscriptText(unsupportedSystemText);
    case Kind::noCallAudio:
        return callTranscriptText("Couldn't find the call's audio.");
    }
    return {};
}

bool CallTranscriptFailure::operator==(const CallTranscriptFailure& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::permissionDenied:
        return permission == other.permission;
    case Kind::tapFailed:
        return status == other.status;
    case Kind::engine:
        // Two engine failures are equal when their errors are, even if a stray `status` differs.
        return error == other.error;
    case Kind::blocked:
        return blocker == other.blocker;
    case Kind::unsupportedSystem:
    case Kind::noCallAudio:
        return true;
    }
    return false;
}

}  // namespace orbly
