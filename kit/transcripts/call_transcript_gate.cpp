/*
 * Decides which single reason blocks transcription and gives each reason two forms: a fixed
 * identifier from toString, which can be parsed back, and a localised text from message(). The
 * identifiers are matched as text, so changing one breaks the reading of strings that hold the old
 * form.
 */
#include "kit/transcripts/call_transcript_gate.h"

#include "kit/transcripts/call_transcript_failure.h"

namespace orbly {

QString toString(CallTranscriptBlocker blocker) {
    switch (blocker) {
    case CallTranscriptBlocker::managedDisabled:
        return QStringLiteral("managedDisabled");
    case CallTranscriptBlocker::unsupportedSystem:
        return QStringLiteral("unsupportedSystem");
    case CallTranscriptBlocker::featureOff:
        return QStringLiteral("featureOff");
    case CallTranscriptBlocker::screenLocked:
        return QStringLiteral("screenLocked");
    case CallTranscriptBlocker::noCall:
        return QStringLiteral("noCall");
    }
    return {};
}

// Compares against toString over the shared list, so there is no second table to keep in step; a
// blocker missing from that list would never be found. The match is exact: "NoCall" gives nothing.
std::optional<CallTranscriptBlocker> callTranscriptBlockerFromString(QStringView text) {
    for (const auto blocker : allCallTranscriptBlockers) {
        if (text == toString(blocker)) {
            return blocker;
        }
    }
    return std::nullopt;
}

QString message(CallTranscriptBlocker blocker) {
    switch (blocker) {
    case CallTranscriptBlocker::managedDisabled:
        return callTranscriptText("Call transcripts are turned off by your organisation.");
    case CallTranscriptBlocker::unsupportedSystem:
        return callTranscriptText(CallTranscriptFailure::unsupportedSystemText);
    case CallTranscriptBlocker::featureOff:
        return callTranscriptText("Turn on Call Notes in Settings \u203A Jars to use transcripts.");
    case CallTranscriptBlocker::screenLocked:
        return callTranscriptText("Not available while the screen is locked.");
    case CallTranscriptBlocker::noCall:
        return callTranscriptText("Transcripts are available during a call.");
    }
    return {};
}

// The order of the tests is the precedence: with `managedDisabled` and `screenLocked` both set,
// the answer is managedDisabled. Nothing is returned exactly when isOpen() is true, so a new flag
// belongs in both. noCall never comes from here, as the gate holds no call.
std::optional<CallTranscriptBlocker> CallTranscriptGate::blocker() const {
    if (managedDisabled) {
        return CallTranscriptBlocker::managedDisabled;
    }
    if (!systemSupported) {
        return CallTranscriptBlocker::unsupportedSystem;
    }
    if (!featureEnabled) {
        return CallTranscriptBlocker::featureOff;
    }
    if (screenLocked) {
        return CallTranscriptBlocker::screenLocked;
    }
    return std::nullopt;
}

}  // namespace orbly
