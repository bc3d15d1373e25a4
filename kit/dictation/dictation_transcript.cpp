/*
 * Folds a stream of segments into accepted texts plus one replaceable partial, and builds strings
 * from them on demand. The event overload of apply unwraps its segment and passes it to the
 * segment overload, which does the storing. Trimming for output happens on reading, through join
 * or volatileText, so stored segments keep their raw text.
 */
#include "kit/dictation/dictation_transcript.h"

#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/qstring_text.h"

namespace orbly {

void DictationTranscript::apply(const DictationSegment& segment) {
    if (segment.isFinal) {
        if (!text::trimmed(segment.text).isEmpty()) {
            finalSegments.push_back(segment);
        }
        volatileSegment.reset();
    } else {
        volatileSegment = segment;
    }
}

void DictationTranscript::apply(const DictationEvent& event) {
    if (event.kind == DictationEvent::Kind::segment && event.segment) {
        apply(*event.segment);
    }
}

QString DictationTranscript::join(const QStringList& texts) {
    QStringList kept;
    for (const QString& text : texts) {
        QString trimmed = trimmedOfSpacesAndTabs(text).toString();
        if (!trimmed.isEmpty()) {
            kept.append(std::move(trimmed));
        }
    }
    return kept.join(u' ');
}

QString DictationTranscript::finalText() const {
    QStringList texts;
    for (const DictationSegment& segment : finalSegments) {
        texts.append(segment.text);
    }
    return join(texts);
}

QString DictationTranscript::text() const {
    QStringList texts;
    for (const DictationSegment& segment : finalSegments) {
        texts.append(segment.text);
    }
    // Without a partial this appends an empty string, which join drops, so no trailing space
    // appears.
    texts.append(volatileSegment ? volatileSegment->text : QString());
    return join(texts);
}

QString DictationTranscript::volatileText() const {
    return volatileSegment ? trimmedOfSpacesAndTabs(volatileSegment->text).toString() : QString();
}

// A count is enough for the finals because apply stores no blank one, whereas a partial may be
// blank and has to be trimmed first.
bool DictationTranscript::isEmpty() const { return finalSegments.empty() && volatileText().isEmpty(); }

}  // namespace orbly
