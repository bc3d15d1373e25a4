#pragma once

#include "kit/dictation/personal_dictionary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace orbly {

// How a scalar takes part in the dictionary's word tokens.
enum class WordCharClass { word, joiner, ideograph, separator };

WordCharClass wordCharClass(char32_t scalar);

// The enabled entries of the dictionary, ready for one dictation: the recogniser's short
// word list, every written term, and rules that put heard phrases in their written form.
struct CompiledDictionary {
    static constexpr qsizetype vocabularyLimit = 100;

    // A word token: [start, end) in UTF-16 units of the text, on scalar boundaries.
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
        bool operator==(const Range&) const = default;
    };

    QStringList vocabulary;
    QStringList allTerms;
    // Phrase key of a written or spoken form → the written form.
    QHash<QString, QString> rules;
    qsizetype maxWords = 0;

    // No terms and no rules; one shared value.
    static const CompiledDictionary& empty();
    static CompiledDictionary compile(const QList<DictionaryEntry>& entries);

    // The text with every heard phrase (longest first, left to right) replaced by its
    // written form; everything outside the matched phrases is copied unchanged.
    QString apply(QStringView text) const;

    // Runs of word scalars, joined by joiners between them; every ideograph alone.
    static QList<Range> wordRanges(QStringView text);
    // The tokens of the text lower-cased (no locale) and joined by single spaces.
    static QString phraseKey(QStringView text);
    // An all-lower-case written form starts with a capital where the matched text did;
    // any other written form stays exactly as written.
    static QString adoptCase(const QString& written, QStringView span);

    bool operator==(const CompiledDictionary&) const = default;
};

}  // namespace orbly
