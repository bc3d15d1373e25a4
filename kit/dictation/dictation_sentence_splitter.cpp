/*
 * Cuts text into sentences by walking its grapheme clusters once, and tells whether a text already
 * ends like a finished sentence. Both use the same set of end marks. The split keeps every
 * character, in either a sentence or a separator.
 */
#include "kit/dictation/dictation_sentence_splitter.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly::DictationSentenceSplitter {

namespace {

bool isEndMark(const QString& character) {
    return character == u"." || character == u"?" || character == u"!" || character == u"\u2026";
}

// Judges a cluster by its first code point.
bool isWhitespace(const QString& character) {
    qsizetype index = 0;
    return !character.isEmpty() && text::isWhitespace(text::nextCodePoint(character, index));
}

}  // namespace

QList<Piece> split(QStringView text) {
    QList<Piece> pieces;
    Piece current;
    const QStringList characters = text::graphemes(text);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QString& character = characters[i];
        // A non-empty separator means the sentence is closed. Further white space joins it, and
        // the first other character starts a new piece.
        if (!current.separator.isEmpty()) {
            if (isWhitespace(character)) {
                current.separator += character;
                continue;
            }
            pieces.append(std::move(current));
            current = {};
        }
        // A line feed at the very start gives a piece with an empty sentence.
        if (character == u"\n") {
            current.separator += character;  // a line break ends a sentence without punctuation
            continue;
        }
        current.sentence += character;
        // "3.5 km. Go" is cut only after "km.", since the first dot has a digit after it. In
        // "What?! No" the cut falls after "!", which keeps both marks together.
        if (isEndMark(character) && i + 1 < characters.size() && isWhitespace(characters[i + 1])) {
            current.separator += characters[++i];
        }
    }
    // Text that ends without a separator, or inside one, still has its last piece pending here.
    if (!current.sentence.isEmpty() || !current.separator.isEmpty()) {
        pieces.append(std::move(current));
    }
    return pieces;
}

bool endsSentence(QStringView text) {
    const QStringView trimmed = clipboard_text::trimmedHorizontally(text);
    if (trimmed.isEmpty()) {
        return false;
    }
    const QString last = text::graphemeSuffix(trimmed, 1);
    return isEndMark(last) || last == u"\n";
}

}  // namespace orbly::DictationSentenceSplitter
