/*
 * Compares transcript activities and converts their states to text and back, the parser matching
 * exactly what toString gives.
 */
#include "kit/calls/call_transcript_activity.h"

#include "kit/foundation/qstring_text.h"

namespace orbly {

// Identifiers that differ only in Unicode composition count as equal, such as "é" as one code
// point or as "e" plus a combining accent. Normalising runs only when the plain comparison fails.
bool CallTranscriptActivity::operator==(const CallTranscriptActivity& other) const {
    return state == other.state && startedAt == other.startedAt &&
           (callID == other.callID || text::nfc(callID) == text::nfc(other.callID));
}

QString toString(CallTranscriptActivity::State state) {
    switch (state) {
    case CallTranscriptActivity::State::transcribing:
        return QStringLiteral("transcribing");
    case CallTranscriptActivity::State::paused:
        return QStringLiteral("paused");
    case CallTranscriptActivity::State::ended:
        return QStringLiteral("ended");
    }
    return {};
}

std::optional<CallTranscriptActivity::State> callTranscriptStateFromString(QStringView text) {
    for (const auto state : allCallTranscriptStates) {
        if (text == toString(state)) {
            return state;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
