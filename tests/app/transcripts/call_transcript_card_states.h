/*
 * Builds consent values for the card tests by sending the consent machine the events a user and a
 * call would cause, so a test gets a state that the machine itself can reach. A fixed call, start
 * date and session id keep the results the same on each run.
 */
#pragma once

#include "app/transcripts/call_transcript_model.h"
#include "kit/transcripts/call_transcript_consent.h"

#include <QDateTime>

// Consent values in each phase, made through the machine's own events.
namespace orbly::testing {

inline CallContext cardCall(const QString& id = QStringLiteral("call-1"), std::optional<QString> app = QStringLiteral("Zoom")) {
    return CallContext(id, CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"), std::move(app), std::nullopt,
                       std::nullopt, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), {});
}

inline const QDateTime kStartedAt(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC);

// The order matters, because consentIn compares with >=: a later phase also gets the events of the
// earlier steps. The value explaining takes the same events as confirming and differs just in the
// flag given to the constructor.
enum class CardPhase { idle, available, dismissed, confirming, explaining, starting, transcribing, paused };

inline CallTranscriptConsent consentIn(CardPhase phase, CallTapPlan plan = CallTapPlan::processes({77}),
                                       bool locked = false) {
    using Event = CallTranscriptConsent::Event;
    CallTranscriptGate gate;
    gate.featureEnabled = true;
    gate.systemSupported = true;
    CallTranscriptConsent consent(gate, phase != CardPhase::explaining);
    if (phase != CardPhase::idle) {
        consent.handle(Event::callChanged(cardCall()));
    }
    if (phase == CardPhase::dismissed) {
        consent.handle(Event::dismissOffer());
    }
    if (phase >= CardPhase::confirming) {
        consent.handle(Event::openStart(plan));
    }
    if (phase >= CardPhase::starting) {
        consent.handle(Event::setAcknowledged(true));
        consent.handle(Event::confirmStart(kStartedAt, QStringLiteral("5B1C0E2A-6C1F-4B7E-9A53-0D2E8F7A1C11")));
    }
    if (phase >= CardPhase::transcribing) {
        consent.handle(Event::captureStarted());
    }
    if (phase == CardPhase::paused) {
        consent.handle(Event::pause());
    }
    // The lock comes last, so it acts on the phase already reached.
    if (locked) {
        gate.screenLocked = true;
        consent.handle(Event::gateChanged(gate));
    }
    return consent;
}

}  // namespace orbly::testing
