#pragma once

#include "kit/dictation/dictation_command.h"
#include "kit/dictation/dictation_number_words.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace orbly {

class DictationLocale;

// Every word list and punctuation choice of one language that the text pipeline reads.
// Phrases are lists of lower-case words. The constructor orders `commands`, `clauseFillers`,
// `correctionMarkers`, `greetings` and `signOffs` longest phrase first (stable); assigning
// a field later stores it as given.
struct DictationLanguagePack {
    using Phrase = QStringList;

    QString code;
    QList<DictationCommandEntry> commands;
    QSet<QString> fillers;
    QList<Phrase> clauseFillers;
    QSet<QString> repetitionAllowed;
    QSet<QString> literalGuards;
    QList<Phrase> correctionMarkers;
    QSet<QString> weakCorrectionMarkers;
    QSet<QString> correctionBlockers;
    QList<Phrase> greetings;
    QList<Phrase> signOffs;
    QSet<QString> stepWords;
    QSet<QString> abbreviations;  // without the final period
    QString openQuote;
    QString closeQuote;
    QString percentSeparator;
    QString decimalSeparator;
    std::optional<DictationNumberWords> numbers;

    DictationLanguagePack(QString code, QList<DictationCommandEntry> commands, QSet<QString> fillers,
                          QList<Phrase> clauseFillers, QSet<QString> repetitionAllowed, QSet<QString> literalGuards,
                          QList<Phrase> correctionMarkers, QSet<QString> weakCorrectionMarkers,
                          QSet<QString> correctionBlockers, QList<Phrase> greetings, QList<Phrase> signOffs,
                          QSet<QString> stepWords, QSet<QString> abbreviations, QString openQuote,
                          QString closeQuote, QString percentSeparator, QString decimalSeparator,
                          std::optional<DictationNumberWords> numbers);
    // forLocale(languageCode(locale)).
    explicit DictationLanguagePack(const DictationLocale& locale);

    // Built once; every call hands out a copy.
    static DictationLanguagePack english();
    static DictationLanguagePack german();
    static DictationLanguagePack french();
    static DictationLanguagePack spanish();
    // "en", "de", "fr", "es".
    static QStringList supportedCodes();

    // The first piece of the identifier split at "_", "-" and "@", lower-cased; an
    // identifier with no piece comes back lower-cased whole. "en_US" → "en".
    static QString languageCode(QStringView localeIdentifier);
    // "de", "fr" and "es" (any case) give their packs; everything else English.
    static DictationLanguagePack forLocale(QStringView code);

    bool operator==(const DictationLanguagePack&) const = default;
};

}  // namespace orbly
