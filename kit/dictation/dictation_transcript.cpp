#include "kit/dictation/dictation_transcript.h"

#include "kit/foundation/qstring_text.h"

namespace orbly {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

}  // namespace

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
        QString trimmed = trimmedOfSpacesAndTabs(text);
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
    texts.append(volatileSegment ? volatileSegment->text : QString());
    return join(texts);
}

QString DictationTranscript::volatileText() const {
    return volatileSegment ? trimmedOfSpacesAndTabs(volatileSegment->text) : QString();
}

bool DictationTranscript::isEmpty() const { return finalSegments.empty() && volatileText().isEmpty(); }

}  // namespace orbly
