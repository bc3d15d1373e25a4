#pragma once

#include "kit/transcripts/call_transcript_consent.h"
#include "kit/transcripts/transcript_document.h"
#include "tests/app/transcripts/call_transcript_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orbly::testing {

inline const QDateTime kTranscriptStart(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC);

inline CallTranscriptSession makeSession(const QString& id = kSessionID,
                                         CallTapPlan plan = CallTapPlan::processes({300})) {
    return CallTranscriptSession{id, makeCall(QStringLiteral("call-1")), std::move(plan), kTranscriptStart,
                                 kTranscriptStart, false};
}

// A document of the session with one final call line per text, a second apart.
inline TranscriptDocument documentWith(const QString& id, const std::vector<QString>& lines,
                                       std::optional<QDateTime> endedAt = {}) {
    TranscriptDocument document(makeSession(id), DictationLocale(), Calendar());
    double at = 0;
    for (const QString& line : lines) {
        document.turns.emplace_back(Uuid::random(), TranscriptSpeaker::call, std::nullopt, line, at, at + 1, true,
                                    false);
        at += 1;
    }
    document.endedAt = endedAt;
    return document;
}

// Pumps the main thread until `done` holds, for at most a generous bound.
template <typename Condition>
bool waitFor(Condition done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

}  // namespace orbly::testing
