/*
 * Shortens a final and a volatile text to a shared limit by dropping their oldest characters. Both
 * are trimmed first; the final text then gives way, and the volatile one is cut only when it fills
 * the limit alone. Lengths are counted in graphemes, so a cut doesn't split a combined character.
 */
#include "kit/dictation/dictation_live_text.h"

#include "kit/dictation/dictation_strings.h"
#include "kit/dictation/dictation_transcript.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly {

namespace {

// A cut lands after a space or a line break within this many characters of the start.
constexpr qsizetype kMaxCutOffset = 23;

// "\r\n" is one grapheme of two code points, so it is compared whole; the test below accepts
// single code points only.
bool isBreak(QStringView character) {
    if (character == u" " || character == u"\r\n") {
        return true;
    }
    qsizetype index = 0;
    const char32_t first = text::nextCodePoint(character, index);
    return index == character.size() && text::isNewline(first);
}

}  // namespace

DictationLiveText::DictationLiveText(QStringView finalText, QStringView volatileTextIn, qsizetype limit) {
    final = text::trimmed(finalText);
    volatileText = text::trimmed(volatileTextIn);
    const qsizetype finalCount = text::graphemeCount(final);
    const qsizetype volatileCount = text::graphemeCount(volatileText);
    const qsizetype separator = !final.isEmpty() && !volatileText.isEmpty() ? 1 : 0;
    if (finalCount + separator + volatileCount <= limit) {
        return;
    }
    truncated = true;
    // With limit 100, 30 volatile characters and a longer final text, the final part keeps at most
    // 100 - 30 - 1 = 69, one being held back for the separator.
    if (volatileCount < limit) {
        final = tail(final, limit - volatileCount - separator);
    } else {
        final.clear();
        volatileText = tail(volatileText, limit);
    }
}

DictationLiveText::DictationLiveText(const DictationTranscript& transcript, qsizetype limit)
    : DictationLiveText(transcript.finalText(), transcript.volatileText(), limit) {}

QString DictationLiveText::tail(QStringView text, qsizetype count) {
    if (count < 1) {
        return {};
    }
    const QStringList characters = text::graphemes(text);
    if (count >= characters.size()) {
        return text.toString();
    }
    const qsizetype first = characters.size() - count;
    // For 100 characters and count 40 this searches positions 60 to 83, so a cut at a break
    // returns fewer than 40.
    for (qsizetype offset = 0; offset <= kMaxCutOffset && first + offset < characters.size(); ++offset) {
        if (isBreak(characters[first + offset])) {
            QString rest;
            for (qsizetype i = first + offset + 1; i < characters.size(); ++i) {
                rest += characters[i];
            }
            return trimmedOfSpacesAndTabs(rest).toString();
        }
    }
    QString kept;
    for (qsizetype i = first; i < characters.size(); ++i) {
        kept += characters[i];
    }
    return kept;
}

}  // namespace orbly
