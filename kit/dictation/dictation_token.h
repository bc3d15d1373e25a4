#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace orbly {

struct DictationLanguagePack;

// The unit every stage of the dictation text pipeline reads and rewrites.
struct DictationToken {
    enum class Kind { word, punct, open, close, lineBreak, listMarker };

    Kind kind = Kind::word;
    QString text;   // all but lineBreak
    int count = 0;  // lineBreak only

    static DictationToken word(QString text) { return {Kind::word, std::move(text), 0}; }
    static DictationToken punct(QString text) { return {Kind::punct, std::move(text), 0}; }
    static DictationToken open(QString text) { return {Kind::open, std::move(text), 0}; }
    static DictationToken close(QString text) { return {Kind::close, std::move(text), 0}; }
    static DictationToken lineBreak(int count) { return {Kind::lineBreak, {}, count}; }
    static DictationToken listMarker(QString text) { return {Kind::listMarker, std::move(text), 0}; }

    bool is(Kind k) const { return kind == k; }
    bool isWord() const { return kind == Kind::word; }
    bool isPunct(QStringView mark) const { return kind == Kind::punct && text == mark; }

    // Marks that attach to the text before them: , . ? ! : ; …
    static QSet<QString> punctuationCharacters();
    // ( [ { “ „ « ‘ ¿ ¡
    static QSet<QString> openingCharacters();
    // ) ] } ” » ’
    static QSet<QString> closingCharacters();
    // - -- – —
    static QSet<QString> dashes();

    // Splits text into tokens. The text is read in its NFC form, so canonically equivalent
    // spellings give equal tokens. Never fails; blank text gives no tokens.
    static QList<DictationToken> tokenize(QStringView text, const DictationLanguagePack& pack);
    // True when tokenize gives words only and they are the text's pieces between spaces
    // (no punctuation, quote, bracket, dash, tab or line break, and already composed);
    // false when tokenize must decide. Much cheaper than tokenize, and allocates nothing
    // for text that is plainly composed.
    static bool splitsPlainly(QStringView text, const DictationLanguagePack& pack);
    // Splits one blank-free chunk; `insideQuote` tracks straight quotes across chunks.
    static QList<DictationToken> tokenizeChunk(QStringView chunk, const DictationLanguagePack& pack,
                                               bool& insideQuote);
    // Joins tokens with the fixed spacing rules.
    static QString render(const QList<DictationToken>& tokens);
    // A punct holding ".", "?" or "!", or exactly "…".
    static bool isSentenceEnd(const DictationToken& token);

    bool operator==(const DictationToken& other) const {
        return kind == other.kind && (kind == Kind::lineBreak ? count == other.count : text == other.text);
    }
};

using DictationTokens = QList<DictationToken>;

}  // namespace orbly
