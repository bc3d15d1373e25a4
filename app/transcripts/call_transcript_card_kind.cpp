/*
 * Picks the card's content by testing the consent state, the failure and the offer in a fixed
 * order and returning at the first match. The model overload only gathers the three inputs, so the
 * order lives in one place.
 */
#include "app/transcripts/call_transcript_card_kind.h"

#include "app/transcripts/call_transcript_model.h"

namespace orbly {

CallTranscriptCardKind::Kind CallTranscriptCardKind::of(const CallTranscriptModel& model) {
    return of(model.consent(), model.failure(), model.offerCallID());
}

CallTranscriptCardKind::Kind CallTranscriptCardKind::of(const CallTranscriptConsent& consent,
                                                        const std::optional<QString>& failure,
                                                        const std::optional<QString>& offerCallID) {
    if (consent.form()) {
        return confirm;
    }
    if (consent.session()) {
        return live;
    }
    if (failure) {
        return message;
    }
    // An offer needs both: the consent state must want one and a call id must be set.
    if (consent.shouldOffer() && offerCallID) {
        return offer;
    }
    return none;
}

QString CallTranscriptCardKind::name(Kind kind) {
    switch (kind) {
    case none:
        return QStringLiteral("none");
    case offer:
        return QStringLiteral("offer");
    case confirm:
        return QStringLiteral("confirm");
    case live:
        return QStringLiteral("live");
    case message:
        return QStringLiteral("message");
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can warn about a newly added kind.
    return QStringLiteral("none");
}

}  // namespace orbly
