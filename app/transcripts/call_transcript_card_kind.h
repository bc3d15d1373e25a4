#pragma once

#include "kit/transcripts/call_transcript_consent.h"

#include <QString>

#include <optional>

namespace orbly {

class CallTranscriptModel;

// Which content the transcript card shows. The first that holds wins: an open confirmation,
// then a running transcript, then a failure, then the offer; so a failure never hides a
// running transcript and an offer never hides a failure.
struct CallTranscriptCardKind {
    enum Kind { none, offer, confirm, live, message };

    CallTranscriptCardKind() = delete;

    static Kind of(const CallTranscriptModel& model);
    static Kind of(const CallTranscriptConsent& consent, const std::optional<QString>& failure,
                   const std::optional<QString>& offerCallID);
    // "none", "offer", "confirm", "live", "message".
    static QString name(Kind kind);
};

}  // namespace orbly
