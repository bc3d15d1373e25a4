/*
 * Builders for transcript test data with fixed UTC times, so expected values don't depend on the
 * machine's clock or time zone.
 */
#pragma once

#include "kit/calls/transcript_turn.h"
#include "kit/transcripts/transcript_document.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace orbly::testing {

// The date is fixed to March 2025, and the default day 4 matches the weekly sync document below.
inline QDateTime utcTime(int hour, int minute, int second = 0, int ms = 0, int day = 4) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// Start and end are in seconds from the call's start. Each turn gets a new random id, so two turns
// built from the same arguments still differ in it.
inline TranscriptTurn turn(TranscriptSpeaker speaker, const QString& text, double start, double end,
                           bool isFinal = true, bool starred = false, std::optional<QString> label = std::nullopt) {
    return TranscriptTurn(Uuid::random(), speaker, std::move(label), text, start, end, isFinal, starred);
}

// A document of the Weekly sync call started 2025-03-04 09:15 UTC, with no turns, end or
// summary.
inline TranscriptDocument weeklySync(const QString& id = QStringLiteral("C0FFEE00-0000-4000-8000-000000000001")) {
    // The consent record carries the same 09:15 as the start.
    return TranscriptDocument(id, QStringLiteral("8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"),
                              QStringLiteral("us.zoom.xos@2025-03-04T09:15"), QStringLiteral("Weekly sync"),
                              CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"),
                              std::nullopt, std::nullopt, QStringLiteral("en-US"), utcTime(9, 15), std::nullopt,
                              TranscriptConsentRecord{utcTime(9, 15), false, false}, {}, std::nullopt);
}

}  // namespace orbly::testing
