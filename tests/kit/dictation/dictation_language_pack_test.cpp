/*
 * Pins the phrase tables, language lookup and number words that dictation uses for each language.
 * A pack sorts its phrase lists when constructed, by number of words, so a reader going from the
 * front meets the longer phrase before a shorter one it begins with. Two helpers flatten phrases
 * into plain strings for comparison. The number tests go from single words to German compounds,
 * and end with very long input that has to be turned down quickly.
 */
#include "kit/dictation/dictation_language_pack.h"
#include "kit/dictation/dictation_locale.h"

#include <gtest/gtest.h>


namespace orbly {
namespace {

// A phrase is stored as a list of words; joining them with spaces makes expected lists readable
// and failures easy to compare.
QStringList joined(const QList<QStringList>& phrases) {
    QStringList out;
    for (const auto& p : phrases) {
        out.append(p.join(u' '));
    }
    return out;
}

QStringList commandPhrases(const DictationLanguagePack& pack) {
    QStringList out;
    for (const auto& e : pack.commands) {
        out.append(e.phrase.join(u' '));
    }
    return out;
}

// Two punctuation commands are equal just when their marks agree; the other commands compare by
// kind.
TEST(DictationCommand, EqualityComparesTheMarkOfPunctuationOnly) {
    EXPECT_EQ(DictationCommand::punctuation("."), DictationCommand::punctuation("."));
    EXPECT_NE(DictationCommand::punctuation("."), DictationCommand::punctuation(","));
    EXPECT_NE(DictationCommand::newLine(), DictationCommand::newParagraph());
    EXPECT_EQ(DictationCommand::bullet(), DictationCommand::bullet());
}

// Longer phrases come first, so "point virgule" and "punto y coma" win over "point" and "punto".
TEST(DictationLanguagePack, CommandsAreTriedLongestFirst) {
    const QStringList english = commandPhrases(DictationLanguagePack::english());
    ASSERT_EQ(english.size(), 27);
    EXPECT_EQ(english.mid(0, 3), (QStringList{"new line", "next line", "new paragraph"}));
    // Length is counted in words, not letters, so "newline" falls behind "new line". The last 7 of
    // the 27 phrases are the single words.
    EXPECT_EQ(english.mid(20), (QStringList{"newline", "comma", "period", "colon", "semicolon", "unquote", "bullet"}));

    const QStringList french = commandPhrases(DictationLanguagePack::french());
    // The three-word "à la ligne" stands before "ouvrir la parenthèse" although it has fewer
    // letters: phrases of equal word count keep the order they were given in.
    EXPECT_EQ(french.mid(0, 5), (QStringList{"à la ligne", "ouvrez les guillemets", "fermez les guillemets",
                                             "ouvrir la parenthèse", "fermer la parenthèse"}));
    EXPECT_EQ(french.mid(12), (QStringList{"virgule", "point", "puce"}));
    EXPECT_LT(french.indexOf("point virgule"), french.indexOf("point"));
    EXPECT_LT(french.indexOf("point d'interrogation"), french.indexOf("point"));

    const QStringList spanish = commandPhrases(DictationLanguagePack::spanish());
    EXPECT_EQ(spanish.mid(0, 3), (QStringList{"signo de interrogación", "signo de exclamación", "punto y coma"}));
    EXPECT_EQ(spanish.mid(11), (QStringList{"coma", "punto", "viñeta"}));
}

TEST(DictationLanguagePack, SortsTheEnglishPhraseLists) {
    const auto pack = DictationLanguagePack::english();
    // "no" has to be last here, or it would match first and cut "no wait" and "no sorry" short. "i
    // mean" is both a correction marker and a clause filler, so the lists may overlap.
    EXPECT_EQ(joined(pack.correctionMarkers), (QStringList{"no wait", "wait no", "no sorry", "i mean", "or rather",
                                                           "actually no", "sorry", "no"}));
    EXPECT_EQ(joined(pack.clauseFillers), (QStringList{"i mean", "you know", "so yeah", "like"}));
    EXPECT_EQ(joined(pack.greetings), (QStringList{"good morning", "good afternoon", "good evening", "hi", "hello",
                                                   "hey", "dear"}));
    EXPECT_EQ(joined(pack.signOffs),
              (QStringList{"all the best", "best regards", "kind regards", "warm regards", "thank you",
                           "many thanks", "yours sincerely", "regards", "best", "thanks", "cheers", "sincerely"}));
}

TEST(DictationLanguagePack, ConstructorSortsStablyAndAssignmentDoesNot) {
    auto pack = DictationLanguagePack::english();
    // Word counts are 1, 3, 2 and 2. Sorting gives "b c d" first and "a" last, with "e f" still
    // ahead of "g h" because ties keep their order.
    const QList<DictationCommandEntry> given{{{"a"}, DictationCommand::bullet()},
                                             {{"b", "c", "d"}, DictationCommand::newLine()},
                                             {{"e", "f"}, DictationCommand::newLine()},
                                             {{"g", "h"}, DictationCommand::bullet()}};
    const DictationLanguagePack built(pack.code, given, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                      std::nullopt);
    EXPECT_EQ(commandPhrases(built), (QStringList{"b c d", "e f", "g h", "a"}));
    // Assigning to the field bypasses the constructor's sort, so code that replaces a list this
    // way has to bring it in longest-first order.
    pack.commands = given;
    EXPECT_EQ(pack.commands, given);
}

TEST(DictationLanguagePack, CodesAndLookup) {
    const struct {
        const char16_t* identifier;
        // The code is the part before the first "-", "_" or "@", in lower case, so "zh-Hant_TW"
        // gives "zh". When nothing stands before a separator, as in "-_@", the identifier comes
        // back unchanged.
        const char16_t* code;
    } codes[] = {{u"en_US", u"en"},        {u"de-AT", u"de"}, {u"zh-Hant_TW", u"zh"},
                 {u"fr@collation=phonebook", u"fr"}, {u"FR_ca", u"fr"}, {u"-_@", u"-_@"}, {u"", u""}};
    for (const auto& c : codes) {
        EXPECT_EQ(DictationLanguagePack::languageCode(c.identifier), QString::fromUtf16(c.code));
    }
    EXPECT_EQ(DictationLanguagePack::forLocale(u"DE").code, u"de");
    EXPECT_EQ(DictationLanguagePack::forLocale(u"fr").code, u"fr");
    EXPECT_EQ(DictationLanguagePack::forLocale(u"es").code, u"es");
    // A language without a pack, and an empty identifier, fall back to English, so the lookup
    // always yields a usable pack in these cases.
    EXPECT_EQ(DictationLanguagePack::forLocale(u"pt").code, u"en");
    EXPECT_EQ(DictationLanguagePack::forLocale(u"").code, u"en");
    EXPECT_EQ(DictationLanguagePack(DictationLocale(u"de_CH")).code, u"de");
    EXPECT_EQ(DictationLanguagePack::supportedCodes(), (QStringList{"en", "de", "fr", "es"}));
    // French and Spanish have no number words, so callers have to check the optional before
    // reading numbers.
    EXPECT_FALSE(DictationLanguagePack::french().numbers.has_value());
    EXPECT_FALSE(DictationLanguagePack::spanish().numbers.has_value());
    EXPECT_EQ(DictationLanguagePack::german().numbers, DictationNumberWords::german());
}

TEST(DictationNumberWords, ValueOfIsCaseBlindAndSkipsScaleWords) {
    const auto en = DictationNumberWords::english();
    EXPECT_EQ(en.valueOf(u"Twelve"), 12);
    EXPECT_EQ(en.valueOf(u"NINETY"), 90);
    // A bare scale word has no value of its own in English, although "Twelve" and "NINETY" do.
    EXPECT_EQ(en.valueOf(u"hundred"), std::nullopt);
    EXPECT_EQ(en.valueOf(u"thousand"), std::nullopt);
    EXPECT_EQ(en.valueOf(u"twentyone"), std::nullopt);  // no compounds in English
    const auto de = DictationNumberWords::german();
    // German valueOf also reads compounds, in any case: "Einundzwanzig" is 1 + 20. It accepts the
    // inflected "eine" and the spelling "dreissig" too.
    EXPECT_EQ(de.valueOf(u"Einundzwanzig"), 21);
    EXPECT_EQ(de.valueOf(u"dreissig"), 30);
    EXPECT_EQ(de.valueOf(u"eine"), 1);
}

TEST(DictationNumberWords, GermanCompounds) {
    const auto de = DictationNumberWords::german();
    const struct {
        const char* word;
        // The value nullopt means the word can't be read as a whole; no partial value is returned
        // for the part that does parse.
        std::optional<std::int64_t> value;
    } cases[] = {
        {"einundzwanzig", 21},
        {"dreihundert", 300},
        {"hunderteins", 101},
        {"einhundert", 100},
        {"dreihundertvierzig", 340},
        {"zweihundertdreiundvierzig", 243},
        {"tausendeins", 1001},
        {"zweitausenddreihundert", 2300},
        {"zweiundzwanzigtausend", 22000},
        {"dreihunderttausend", 300000},
        {"zweimillionen", 2000000},
        {"hundert", 100},
        {"tausend", 1000},
        {"", std::nullopt},
        {"neunzehnhundert", std::nullopt},
        {"zweihundertundzwei", std::nullopt},
        {"tausendtausend", std::nullopt},
        {"zwölfundzwanzig", std::nullopt},
    };
    // "zweihundertdreiundvierzig" is 2 × 100 + 3 + 40 = 243. The refused words mark the grammar's
    // edges: "und" joins a unit to a ten, so neither "zwölfundzwanzig" nor "zweihundertundzwei"
    // reads, "hundert" takes no 19 in front, and a scale can't repeat.
    for (const auto& c : cases) {
        EXPECT_EQ(de.compoundValue(QString::fromUtf8(c.word)), c.value) << c.word;
    }
}

// The longest word the table can read has 222 characters; the length cap sits above it.
// Words that cannot be read but repeat scale words used to cost exponential time.
TEST(DictationNumberWords, LongCompoundsStayCheapAndTheLongestStillReads) {
    const auto de = DictationNumberWords::german();
    const QString group = QStringLiteral("siebenhundertsiebenunddreissig");
    const QString millions = group + "millionen" + group + "tausend" + group;
    const QString longest = millions + "milliarden" + millions;
    // Each half has 30 + 9 + 30 + 7 + 30 = 106 letters, and "milliarden" adds 10. The value is 737
    // six times over, 18 digits, which still fits a signed 64-bit integer.
    ASSERT_EQ(longest.size(), 222);
    EXPECT_EQ(de.compoundValue(longest), 737737737737737737LL);
    EXPECT_EQ(de.valueOf(longest.toUpper()), 737737737737737737LL);

    // The repeated text is 350 letters here and 98,000 in the next check. No time limit is
    // asserted, so a return to exponential cost would show as a test that doesn't finish.
    const QString crafted = QStringLiteral("tausendmillion").repeated(25);
    EXPECT_EQ(de.compoundValue(crafted), std::nullopt);
    EXPECT_EQ(de.compoundValue(QStringLiteral("tausendmillion").repeated(7000)), std::nullopt);
    EXPECT_EQ(de.valueOf(QStringLiteral("eins").repeated(100)), std::nullopt);
}

}  // namespace
}  // namespace orbly
