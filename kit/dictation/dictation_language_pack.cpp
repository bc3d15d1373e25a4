/*
 * Holds the word tables for English, German, French and Spanish and picks one of them for a
 * locale. A locale identifier is cut down to its language piece, that piece selects a pack, and a
 * language without a pack gets the English one. The builders write their tables as UTF-8 literals,
 * small helpers turn these into phrases, sets and command entries, and the main constructor sorts
 * the phrase lists. A pack is built when it is first asked for and kept in a function-local
 * static, from which callers receive copies.
 */
#include "kit/dictation/dictation_language_pack.h"

#include "kit/dictation/dictation_locale.h"
#include "kit/foundation/qstring_text.h"

#include <algorithm>
#include <initializer_list>

namespace orbly {

namespace {

using Phrase = DictationLanguagePack::Phrase;

// Splits at spaces, so "new line" becomes {"new", "line"} and the phrase's size is its number of
// words, which is what the constructor sorts by. Apostrophes and periods don't split: "point
// d'interrogation" is two words. Doubled spaces leave no empty word behind.
Phrase phrase(const char* words) {
    return QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts);
}

// Keeps the written order, which still counts after sorting: phrases with the same number of words
// stay in the order given here.
QList<Phrase> phrases(std::initializer_list<const char*> list) {
    QList<Phrase> out;
    for (const char* words : list) {
        out.append(phrase(words));
    }
    return out;
}

// Stores each literal whole, unlike phrase(), so an entry has to be a single word. Lookups in a
// QSet<QString> are exact and case-sensitive, which is why inflected forms each need an entry of
// their own. Duplicates collapse and the written order is lost.
QSet<QString> words(std::initializer_list<const char*> list) {
    QSet<QString> out;
    for (const char* word : list) {
        out.insert(QString::fromUtf8(word));
    }
    return out;
}

// Several phrases may carry the same command. Spellings that differ by a space need separate
// entries, because "newline" is one word and "new line" is two.
QList<DictationCommandEntry> commands(std::initializer_list<std::pair<const char*, DictationCommand>> list) {
    QList<DictationCommandEntry> out;
    for (const auto& [words, command] : list) {
        out.append({phrase(words), command});
    }
    return out;
}

// Puts longer items first, so code that tries entries in order meets "point virgule" (two words)
// before "point" (one word) and doesn't stop at the shorter phrase. The comparison has to stay a
// strict ">": with ">=" equal lengths would each sort before the other, which std::stable_sort
// does not allow.
template <class T, class Length>
void longestFirst(QList<T>& list, Length length) {
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return length(a) > length(b); });
}

using C = DictationCommand;

// The lists overlap on purpose of lookup, not by position: "i mean" is both a clause filler and a
// correction marker, and "that" is in the repetition, guard and blocker sets. In all four packs
// each weak correction marker is also a one-word correction marker, so change the two lists
// together. Abbreviations drop only the last period, hence "e.g" and "p.m". English has an empty
// percent separator and a decimal point.
DictationLanguagePack buildEnglish() {
    return DictationLanguagePack(
        QStringLiteral("en"),
        commands({{"new line", C::newLine()},
                  {"newline", C::newLine()},
                  {"next line", C::newLine()},
                  {"new paragraph", C::newParagraph()},
                  {"next paragraph", C::newParagraph()},
                  {"comma", C::punctuation(",")},
                  {"period", C::punctuation(".")},
                  {"full stop", C::punctuation(".")},
                  {"question mark", C::punctuation("?")},
                  {"exclamation mark", C::punctuation("!")},
                  {"exclamation point", C::punctuation("!")},
                  {"colon", C::punctuation(":")},
                  {"semicolon", C::punctuation(";")},
                  {"semi colon", C::punctuation(";")},
                  {"open quote", C::openQuote()},
                  {"close quote", C::closeQuote()},
                  {"end quote", C::closeQuote()},
                  {"unquote", C::closeQuote()},
                  {"open paren", C::openParenthesis()},
                  {"open parenthesis", C::openParenthesis()},
                  {"close paren", C::closeParenthesis()},
                  {"close parenthesis", C::closeParenthesis()},
                  {"bullet", C::bullet()},
                  {"bullet point", C::bullet()},
                  {"new bullet", C::bullet()},
                  {"scratch that", C::scratchThat()},
                  {"delete that", C::scratchThat()}}),
        words({"um", "umm", "ummm", "uh", "uhh", "uhm", "uhmm", "er", "erm", "err", "hmm", "hm", "mm", "mmm",
               "ah", "eh"}),
        phrases({"i mean", "you know", "like", "so yeah"}),
        words({"very", "really", "so", "no", "yes", "yeah", "bye", "ha", "haha", "that", "had", "go", "more", "now",
               "well", "many", "much", "far", "long", "over", "again", "please", "knock"}),
        words({"the", "a", "an", "this", "that", "every", "each", "per", "one", "trial", "grace", "his", "her",
               "my", "your", "our", "their", "its", "first", "last", "whole"}),
        phrases({"no wait", "wait no", "no sorry", "sorry", "i mean", "or rather", "actually no", "no"}),
        words({"no", "sorry"}),
        words({"i", "i'm", "it", "it's", "we", "you", "they", "he", "she", "thanks", "thank", "that", "this", "not",
               "problem", "worries", "way", "idea", "one"}),
        phrases({"hi", "hello", "hey", "dear", "good morning", "good afternoon", "good evening"}),
        phrases({"best regards", "kind regards", "warm regards", "regards", "best", "thanks", "thank you",
                 "many thanks", "cheers", "sincerely", "yours sincerely", "all the best"}),
        words({"step"}),
        words({"e.g", "i.e", "etc", "mr", "mrs", "ms", "dr", "vs", "approx", "p.s", "a.m", "p.m"}),
        QStringLiteral("\u201C"), QStringLiteral("\u201D"), QString(), QStringLiteral("."),
        DictationNumberWords::english());
}

// The closing quote here, U+201C, is the mark that opens a quote in English, so code must take
// both marks from the same pack. The percent separator is a no-break space and the decimal
// separator a comma. Greetings may begin alike: sorting puts "sehr geehrte damen und herren" (five
// words) ahead of "sehr geehrte" (two).
DictationLanguagePack buildGerman() {
    return DictationLanguagePack(
        QStringLiteral("de"),
        commands({{"neue zeile", C::newLine()},
                  {"nächste zeile", C::newLine()},
                  {"zeilenumbruch", C::newLine()},
                  {"neuer absatz", C::newParagraph()},
                  {"neuer abschnitt", C::newParagraph()},
                  {"komma", C::punctuation(",")},
                  {"punkt", C::punctuation(".")},
                  {"fragezeichen", C::punctuation("?")},
                  {"ausrufezeichen", C::punctuation("!")},
                  {"doppelpunkt", C::punctuation(":")},
                  {"semikolon", C::punctuation(";")},
                  {"strichpunkt", C::punctuation(";")},
                  {"anführungszeichen auf", C::openQuote()},
                  {"anführungszeichen unten", C::openQuote()},
                  {"anführungszeichen zu", C::closeQuote()},
                  {"anführungszeichen oben", C::closeQuote()},
                  {"klammer auf", C::openParenthesis()},
                  {"klammer zu", C::closeParenthesis()},
                  {"aufzählungspunkt", C::bullet()},
                  {"spiegelstrich", C::bullet()},
                  {"streich das", C::scratchThat()},
                  {"lösch das", C::scratchThat()},
                  {"lösche das", C::scratchThat()}}),
        words({"äh", "ähm", "ähh", "öh", "öhm", "hm", "hmm", "mhm", "äm", "eh", "ehm", "em"}),
        phrases({"ich meine", "weißt du", "sozusagen", "quasi"}),
        words({"sehr", "ja", "nein", "so", "das", "die", "der", "den", "dem", "bitte", "gut", "noch", "immer", "viel",
               "viele", "danke", "tschüss"}),
        words({"der", "die", "das", "ein", "eine", "einen", "einem", "dem", "den", "des", "jeder", "jede", "jeden",
               "dieser", "diese", "diesen", "kein", "keine", "mein", "meine", "dein", "deine", "unser"}),
        phrases({"nein warte", "warte nein", "nein sorry", "sorry", "ich meine", "besser gesagt", "entschuldigung",
                 "nein"}),
        words({"nein", "sorry", "entschuldigung"}),
        words({"ich", "es", "wir", "du", "sie", "er", "danke", "das", "nicht", "kein", "keine", "problem"}),
        phrases({"hallo", "hi", "hey", "liebe", "lieber", "sehr geehrte", "sehr geehrter",
                 "sehr geehrte damen und herren", "guten tag", "guten morgen", "moin", "servus"}),
        phrases({"viele grüße", "beste grüße", "liebe grüße", "freundliche grüße", "mit freundlichen grüßen",
                 "herzliche grüße", "schöne grüße", "grüße", "danke", "vielen dank", "lg", "vg", "beste"}),
        words({"schritt"}),
        words({"z.b", "bzw", "usw", "ca", "dr", "hr", "fr", "evtl", "ggf", "d.h", "u.a", "inkl", "nr", "vgl"}),
        QStringLiteral("\u201E"), QStringLiteral("\u201C"), QStringLiteral("\u00A0"), QStringLiteral(","),
        DictationNumberWords::german());
}

// There are no number words for French, so `numbers` is empty and has to be tested before use.
// "point" is also the first word of "point virgule" and "point d'exclamation"; only the
// longest-first order puts those ahead of it.
DictationLanguagePack buildFrench() {
    return DictationLanguagePack(
        QStringLiteral("fr"),
        commands({{"nouvelle ligne", C::newLine()},
                  {"à la ligne", C::newLine()},
                  {"nouveau paragraphe", C::newParagraph()},
                  {"virgule", C::punctuation(",")},
                  {"point", C::punctuation(".")},
                  {"point d'interrogation", C::punctuation("?")},
                  {"point d'exclamation", C::punctuation("!")},
                  {"deux points", C::punctuation(":")},
                  {"point virgule", C::punctuation(";")},
                  {"ouvrez les guillemets", C::openQuote()},
                  {"fermez les guillemets", C::closeQuote()},
                  {"ouvrir la parenthèse", C::openParenthesis()},
                  {"fermer la parenthèse", C::closeParenthesis()},
                  {"puce", C::bullet()},
                  {"efface ça", C::scratchThat()}}),
        words({"euh", "heu", "hum", "bah", "ben", "euhm"}), phrases({"tu sais", "je veux dire"}),
        words({"très", "oui", "non", "si", "bien", "nous", "vous"}),
        words({"le", "la", "les", "un", "une", "ce", "cette", "chaque", "du", "des"}),
        phrases({"non attends", "pardon", "je veux dire", "non"}), words({"non", "pardon"}),
        words({"je", "il", "elle", "nous", "vous", "ils", "merci", "pas", "ce", "c'est"}),
        phrases({"bonjour", "salut", "cher", "chère", "madame", "monsieur"}),
        phrases({"cordialement", "bien à vous", "merci", "bises", "amicalement"}), words({"étape"}),
        words({"etc", "p.ex", "m", "mme"}), QStringLiteral("\u00AB"), QStringLiteral("\u00BB"),
        QStringLiteral("\u00A0"), QStringLiteral(","), std::nullopt);
}

// As in French, `numbers` is empty. "punto y coma" has three words and so sorts ahead of both
// "punto" and "coma", whose words it contains. "este" is a filler and a literal guard at once, so
// removing it from one set leaves the other unchanged.
DictationLanguagePack buildSpanish() {
    return DictationLanguagePack(
        QStringLiteral("es"),
        commands({{"nueva línea", C::newLine()},
                  {"nuevo párrafo", C::newParagraph()},
                  {"coma", C::punctuation(",")},
                  {"punto", C::punctuation(".")},
                  {"signo de interrogación", C::punctuation("?")},
                  {"signo de exclamación", C::punctuation("!")},
                  {"dos puntos", C::punctuation(":")},
                  {"punto y coma", C::punctuation(";")},
                  {"abrir comillas", C::openQuote()},
                  {"cerrar comillas", C::closeQuote()},
                  {"abrir paréntesis", C::openParenthesis()},
                  {"cerrar paréntesis", C::closeParenthesis()},
                  {"viñeta", C::bullet()},
                  {"borra eso", C::scratchThat()}}),
        words({"eh", "em", "este", "mmm", "ehm"}), phrases({"o sea", "sabes", "bueno"}),
        words({"muy", "sí", "no", "bien", "que"}), words({"el", "la", "los", "las", "un", "una", "este", "esta", "cada"}),
        phrases({"no espera", "perdón", "quiero decir", "no"}), words({"no", "perdón"}),
        words({"yo", "es", "eso", "gracias", "nosotros", "tú", "él", "ella"}),
        phrases({"hola", "estimado", "estimada", "buenos días", "querido", "querida"}),
        phrases({"saludos", "un saludo", "atentamente", "gracias", "un abrazo"}), words({"paso"}),
        words({"etc", "sr", "sra", "ej"}), QStringLiteral("\u00AB"), QStringLiteral("\u00BB"),
        QStringLiteral("\u00A0"), QStringLiteral(","), std::nullopt);
}

}  // namespace

// Arguments are matched by position alone. Several neighbours share a type, such as
// `repetitionAllowed` and `literalGuards`, so swapping them compiles without an error and puts the
// words in the wrong field.
DictationLanguagePack::DictationLanguagePack(
    QString code, QList<DictationCommandEntry> commands, QSet<QString> fillers, QList<Phrase> clauseFillers,
    QSet<QString> repetitionAllowed, QSet<QString> literalGuards, QList<Phrase> correctionMarkers,
    QSet<QString> weakCorrectionMarkers, QSet<QString> correctionBlockers, QList<Phrase> greetings,
    QList<Phrase> signOffs, QSet<QString> stepWords, QSet<QString> abbreviations, QString openQuote,
    QString closeQuote, QString percentSeparator, QString decimalSeparator, std::optional<DictationNumberWords> numbers)
    : code(std::move(code)),
      commands(std::move(commands)),
      fillers(std::move(fillers)),
      clauseFillers(std::move(clauseFillers)),
      repetitionAllowed(std::move(repetitionAllowed)),
      literalGuards(std::move(literalGuards)),
      correctionMarkers(std::move(correctionMarkers)),
      weakCorrectionMarkers(std::move(weakCorrectionMarkers)),
      correctionBlockers(std::move(correctionBlockers)),
      greetings(std::move(greetings)),
      signOffs(std::move(signOffs)),
      stepWords(std::move(stepWords)),
      abbreviations(std::move(abbreviations)),
      openQuote(std::move(openQuote)),
      closeQuote(std::move(closeQuote)),
      percentSeparator(std::move(percentSeparator)),
      decimalSeparator(std::move(decimalSeparator)),
      numbers(std::move(numbers)) {
    // `this->` is required here and below: the parameters have the same names as the fields and
    // have already been moved from, so a bare `commands` would sort the emptied parameter and
    // leave the field unsorted.
    longestFirst(this->commands, [](const DictationCommandEntry& e) { return e.phrase.size(); });
    const auto size = [](const Phrase& p) { return p.size(); };
    longestFirst(this->clauseFillers, size);
    longestFirst(this->correctionMarkers, size);
    longestFirst(this->greetings, size);
    longestFirst(this->signOffs, size);
}

// "de_CH" is reduced to "de" and gives the German pack. The finished pack is taken over as it is,
// so its lists arrive already sorted.
DictationLanguagePack::DictationLanguagePack(const DictationLocale& locale)
    : DictationLanguagePack(forLocale(languageCode(locale.identifier()))) {}

// C++ initialises a local static once even when several threads make the first call together. The
// return by value lets a caller change its own pack without touching the shared one, and Qt's
// strings, lists and sets share their data until one copy is modified.
DictationLanguagePack DictationLanguagePack::english() {
    static const DictationLanguagePack pack = buildEnglish();
    return pack;
}

DictationLanguagePack DictationLanguagePack::german() {
    static const DictationLanguagePack pack = buildGerman();
    return pack;
}

DictationLanguagePack DictationLanguagePack::french() {
    static const DictationLanguagePack pack = buildFrench();
    return pack;
}

DictationLanguagePack DictationLanguagePack::spanish() {
    static const DictationLanguagePack pack = buildSpanish();
    return pack;
}

// This list is kept by hand beside the branches of forLocale. A new language needs a builder, an
// accessor, a code here and a branch there; without the branch its code would be listed but yield
// the English pack.
QStringList DictationLanguagePack::supportedCodes() {
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"),
                                   QStringLiteral("es")};
    return codes;
}

// Returns at the first piece that isn't empty, so leading separators are skipped: in "_en-US" the
// "_" moves `start` to 1, and the "-" at index 3 ends the piece "en".
QString DictationLanguagePack::languageCode(QStringView localeIdentifier) {
    qsizetype start = 0;
    // The loop runs one step past the last character and treats the end as a separator, so "de" is
    // closed at i = 2. The size test comes first in the condition and keeps that step from
    // indexing out of range.
    for (qsizetype i = 0; i <= localeIdentifier.size(); ++i) {
        const bool separator = i == localeIdentifier.size() || localeIdentifier[i] == u'_' ||
                               localeIdentifier[i] == u'-' || localeIdentifier[i] == u'@';
        if (!separator) {
            continue;
        }
        if (i > start) {
            return text::lowercased(localeIdentifier.sliced(start, i - start));
        }
        start = i + 1;
    }
    // Reached only when the identifier is empty or made up of separators, such as "--". forLocale
    // then finds no match and gives English.
    return text::lowercased(localeIdentifier);
}

// Compares the whole code, so "de-CH" passed directly gives English; run a full identifier through
// languageCode first.
DictationLanguagePack DictationLanguagePack::forLocale(QStringView code) {
    const QString lower = text::lowercased(code);
    if (lower == u"de") {
        return german();
    }
    if (lower == u"fr") {
        return french();
    }
    if (lower == u"es") {
        return spanish();
    }
    return english();
}

}  // namespace orbly
