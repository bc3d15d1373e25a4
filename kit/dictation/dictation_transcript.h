#pragma once

#include "kit/dictation/dictation_event.h"
#include "kit/dictation/dictation_segment.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orbly {

// The text of a run so far: the accepted final segments and the current partial one.
struct DictationTranscript {
    std::vector<DictationSegment> finalSegments;
    std::optional<DictationSegment> volatileSegment;

    // A final segment is kept unless it is blank; either way the partial one is dropped.
    // A partial segment replaces the partial one.
    void apply(const DictationSegment& segment);
    // Segments go through apply; every other event is ignored.
    void apply(const DictationEvent& event);

    // The texts trimmed of spaces and tabs (line breaks stay), empty ones dropped, joined
    // with one space.
    static QString join(const QStringList& texts);

    QString finalText() const;
    // The final texts and the partial one, joined.
    QString text() const;
    // The partial text trimmed of spaces and tabs; empty without one.
    QString volatileText() const;
    bool isEmpty() const;

    bool operator==(const DictationTranscript&) const = default;
};

}  // namespace orbly
