/*
 * Runs spoken text through the dictation stages and compares the rendered result. Most tables go
 * through run or expectRuns, which build a full DictationTextPipeline, so an expected text can
 * show several stages at work; the number tests and a few helper tests call DictationStages
 * directly. The order follows the stages: commands, fillers, corrections, replacements and terms,
 * numbers, tone. The last test feeds random vocabulary to one pipeline and requires the same
 * answer twice.
 */
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_stages.h"
#include "kit/dictation/dictation_text_pipeline.h"

#include <gtest/gtest.h>

#include <optional>

namespace orbly {
namespace {

using T = DictationToken;

// Every switch but numbers on; neutral tone unless a mode is named.
QString run(const char* text, std::optional<DictationMode> mode = std::nullopt, const char16_t* locale = u"en-US",
            QList<DictationReplacement> replacements = {}, QStringList terms = {}, bool numbers = false) {
    DictationPipelineOptions options;
    // These three are on for each run, so a table for one stage must also hold with the other two
    // active.
    options.spokenCommands = options.removeFillers = options.selfCorrection = true;
    options.numbers = numbers;
    // Naming a mode is what turns the tone rules on. Without one, the plain mode passed below is
    // only a filler value and tone is left alone.
    options.toneRules = mode.has_value();
    options.replacements = std::move(replacements);
    options.terms = std::move(terms);
    return DictationTextPipeline(options).run(QString::fromUtf8(text), DictationLocale(locale),
                                              mode.value_or(DictationMode::plain), true);
}

struct Case {
    const char* text;
    const char* expected;
};

void expectRuns(std::initializer_list<Case> cases, std::optional<DictationMode> mode = std::nullopt,
                const char16_t* locale = u"en-US") {
    // The input is printed on failure because all rows share this one expectation.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text, mode, locale), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(DictationCommandStage, WholeRuns) {
    // A command word stays a word after "the", "one" or "a". Marks do not pile up: a comma already
    // there is not doubled, and "period" after "really?" leaves the question mark. Of a line break
    // and a paragraph break in a row the stronger stays, and breaks at the start or end of the
    // text vanish. A comma just before a closing bracket is dropped. "scratch that" removes the
    // latest sentence back to the previous sentence end or line break.
    expectRuns({
        {"hello comma world period", "hello, world."},
        {"hello, comma world", "hello, world"},
        {"yes. period", "yes."},
        {"really? period", "really?"},
        {"comma hello", "hello"},
        {"the comma is here", "the comma is here"},
        {"use one comma here", "use one comma here"},
        {"a new line", "a new line"},
        {"new line new paragraph hello", "hello"},
        {"hello new line new paragraph world", "hello\n\nworld"},
        {"he said open quote hi close quote", "he said \u201Chi\u201D"},
        {"open paren see above comma close paren", "(see above)"},
        {"bullet milk bullet eggs", "- milk\n- eggs"},
        {"bullet bullet milk", "- milk"},
        {"first sentence period second sentence scratch that", "first sentence."},
        {"delete me scratch that", ""},
        {"hello new line", "hello"},
        {"hello comma world period new paragraph how are you question mark", "hello, world.\n\nhow are you?"},
        {"this is wrong period scratch that this is right period", "this is right."},
        {"one. two new line three scratch that", "one. two"},
    });
    // "komma" becomes a mark between ordinary words but stays a word between two number words,
    // where it may be a decimal separator for the number stage.
    expectRuns({{"ja komma gut", "ja, gut"}, {"drei komma fünf", "drei komma fünf"}, {"hallo punkt", "hallo."},
                {"sag anführungszeichen unten hi anführungszeichen oben", "sag \u201Ehi\u201C"}},
               std::nullopt, u"de-DE");
    // The longer command has to win: "point virgule" is a semicolon, not a full stop followed by
    // "virgule".
    expectRuns({{"bonjour point virgule oui point d'interrogation", "bonjour; oui?"}}, std::nullopt, u"fr-FR");
    expectRuns({{"hola punto y coma sí signo de interrogación", "hola; sí?"}}, std::nullopt, u"es-ES");
}

TEST(DictationCommandStage, DropLastSentence) {
    // The first row drops an unfinished sentence with its trailing comma. In the second the
    // sentence is already closed, so its own full stop goes too and the search continues to the
    // one before. In the third the line break and list marker stay, ready for the item to be
    // spoken again. An opening bracket with nothing after it but a break leaves nothing.
    const struct {
        DictationTokens in;
        DictationTokens out;
    } cases[] = {
        {{T::word("a"), T::punct("."), T::word("b"), T::word("c"), T::punct(",")}, {T::word("a"), T::punct(".")}},
        {{T::word("a"), T::punct("."), T::word("b"), T::punct(".")}, {T::word("a"), T::punct(".")}},
        {{T::word("a"), T::lineBreak(1), T::listMarker("-"), T::word("b")},
         {T::word("a"), T::lineBreak(1), T::listMarker("-")}},
        {{T::open("("), T::lineBreak(1)}, {}},
    };
    // Taken by value, because dropLastSentence edits the tokens in place and the table is const.
    for (auto c : cases) {
        DictationStages::dropLastSentence(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

TEST(DictationFillerStages, WholeRuns) {
    expectRuns({
        {"um so I think, you know, we should go", "so I think we should go"},
        {"um, so we start", "so we start"},
        {"Um we start", "we start"},
        {"umbrella", "umbrella"},
        {"the the meeting", "the meeting"},
        {"the, the meeting", "the meeting"},
        {"The the meeting", "The meeting"},
        {"the the meeting is at noon", "the meeting is at noon"},
        {"very very good", "very very good"},
        {"no no", "no no"},
        {"2 2", "2 2"},
        {"in the in the house", "in the house"},
        {"that is that is it", "that is that is it"},
        {"you know, it works", "it works"},
        {"it works, you know, fine", "it works fine"},
        {"you know it works", "you know it works"},
        {"I like it", "I like it"},
        {"like, totally", "totally"},
        {"I like, totally", "I like, totally"},
        {"I went, I mean, home", "I home"},
    });
    // Repeated number words stay, since "zwanzig zwanzig" can be a year.
    expectRuns({{"äh ich meine, zwanzig zwanzig", "zwanzig zwanzig"}}, std::nullopt, u"de-DE");
}

TEST(DictationCorrectionStage, WholeRuns) {
    // If the new words begin with a word said earlier, the text is replaced from there: "to Mary"
    // goes back to "to John". Otherwise as many words are replaced as were spoken, so "Thursday
    // afternoon" takes the place of "due Friday". After a plain "no" a long continuation is left
    // alone, while "no wait" is accepted as a correction. Corrections can follow each other, and
    // "green" is the last of three. A dash or an ellipsis serves as the pause, and a marker with
    // nothing before it is ordinary speech.
    expectRuns({
        {"send it to John, sorry, to Mary.", "send it to Mary."},
        {"I want coffee, no, tea", "I want tea"},
        {"coffee, I mean tea", "tea"},
        {"meet at five pm, sorry, at six pm", "meet at six pm"},
        {"five pm, sorry, six pm", "six pm"},
        {"the report is due Friday, no, Thursday afternoon", "the report is Thursday afternoon"},
        {"I want coffee, no, a large green tea", "I want coffee, no, a large green tea"},
        {"I want coffee, no wait, a large green tea", "I a large green tea"},
        {"that's fine, no, it isn't", "that's fine, no, it isn't"},
        {"book Tuesday, no wait, sorry, Wednesday", "book Wednesday"},
        {"red, no, blue, sorry, green", "green"},
        {"Monday\u2026 no, Tuesday", "Tuesday"},
        {"coffee \u2014 no, tea", "tea"},
        {"sorry, I am late", "sorry, I am late"},
        {"no, thanks", "no, thanks"},
    });
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

TEST(DictationReplacementStages, Replacements) {
    // A lower-case written form follows the text, so "Brb" gives "Be right back", but "Be Right
    // Back" is kept even for "BRB". The case-sensitive rule leaves "max speed" alone. "new york"
    // beats "new" although it is listed later. The phrase "?!" contains no word and is ignored, so
    // the marks in the text survive.
    const struct {
        QList<DictationReplacement> replacements;
        const char* text;
        const char* expected;
    } cases[] = {
        {{{"brb", "be right back", false}}, "brb see you", "be right back see you"},
        {{{"brb", "be right back", false}}, "Brb see you", "Be right back see you"},
        {{{"brb", "Be Right Back", false}}, "BRB see you", "Be Right Back see you"},
        {{{"Max", "Maximilian", true}}, "max speed, Max said", "max speed, Maximilian said"},
        {{{"new", "brand-new", false}, {"new york", "NYC", false}}, "new york is new", "NYC is brand-new"},
        {{{"asap", "as soon as possible", false}}, "call me, asap.", "call me, as soon as possible."},
        {{{"?!", "x", false}, {"strasse", "straße", false}}, "Strasse ?!", "Straße?!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text, std::nullopt, u"en-US", c.replacements), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(DictationReplacementStages, Terms) {
    // Terms are compared by a key without case, spaces or hyphens, so "git hub" and "Git-Hub" both
    // find GitHub. Three spoken words can still form a term, but the four of "mac book pro max"
    // are not joined. When two terms share a key, the later spelling wins here. Terms with an
    // empty key are ignored; otherwise the lone hyphen in the last row could match one.
    const struct {
        QStringList terms;
        const char* text;
        const char* expected;
    } cases[] = {
        {{"GitHub"}, "push to git hub", "push to GitHub"},
        {{"GitHub"}, "push to Git-Hub now", "push to GitHub now"},
        {{" New York "}, "visit new york", "visit New York"},
        {{"MacBook Pro"}, "ask mac book pro users", "ask MacBook Pro users"},
        {{"MacBookProMax"}, "ask mac book pro max", "ask mac book pro max"},
        {{"github", "GitHub"}, "use github", "use GitHub"},
        {{"  ", "-"}, "keep - this", "keep - this"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.text, std::nullopt, u"en-US", {}, c.terms), QString::fromUtf8(c.expected)) << c.text;
    }
    EXPECT_EQ(DictationStages::termKey(u"Git-Hub\n x"), "githubx");
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

// Runs the number stage alone, so neither commands nor tone can influence the result.
QString numbers(const char* text, const DictationLanguagePack& pack) {
    return T::render(DictationStages::convertNumbers(T::tokenize(QString::fromUtf8(text), pack), pack));
}

TEST(DictationNumberStage, English) {
    const auto en = DictationLanguagePack::english();
    // Scale words multiply and add: "twenty five hundred" is 25 × 100, and "two thousand and
    // twenty three" is 2 × 1000 + 23. Two-part years are joined as pairs, 19 and 84. Small numbers
    // such as "five" stay words unless a unit like "percent" follows, while "ten" becomes 10. A
    // "point" without digits after it and an "and" without a number after it are left in the text.
    // Hyphenated words convert only as a real compound, so "twenty-five" does and "twenty-ten"
    // does not.
    const Case cases[] = {
        {"one hundred and five", "105"},
        {"a hundred", "a hundred"},
        {"twenty five hundred", "2500"},
        {"one thousand five hundred", "1500"},
        {"two thousand and twenty three", "2023"},
        {"nineteen eighty four", "1984"},
        {"nineteen oh five", "1905"},
        {"twenty twenty one", "2021"},
        {"twenty one", "21"},
        {"three point one four percent", "3.14%"},
        {"five per cent", "5%"},
        {"five", "five"},
        {"ten", "10"},
        {"two million", "two million"},
        {"three point", "three point"},
        {"twelve point", "12 point"},
        {"nineteen hundred", "19 hundred"},
        {"and five", "and five"},
        {"one and two", "one and two"},
        {"hundred", "hundred"},
        {"thousand", "thousand"},
        {"25 percent", "25%"},
        {"25", "25"},
        {"twenty-five cats, well-known twenty-ten", "25 cats, well-known twenty-ten"},
        {"a hundred and cats", "a hundred and cats"},
        {"a hundred and five cats", "a 105 cats"},
        {"one hundred and hundred", "100 and hundred"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numbers(c.text, en), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(DictationNumberStage, OtherLanguages) {
    // German writes 21 as one word and sets a no-break space before the percent sign, so the sign
    // cannot wrap onto the next line.
    const auto de = DictationLanguagePack::german();
    EXPECT_EQ(numbers("einundzwanzig", de), "21");
    EXPECT_EQ(numbers("fünf prozent", de), "5\u00A0%");
    EXPECT_EQ(numbers("25 prozent", de), "25\u00A0%");
    // This goes through the whole pipeline: the command stage must leave "komma" between number
    // words for the number stage to turn into a decimal comma.
    EXPECT_EQ(run("drei komma fünf", std::nullopt, u"de-DE", {}, {}, true), "3,5");
    EXPECT_EQ(run("ja komma gut", std::nullopt, u"de-DE", {}, {}, true), "ja, gut");
    // For these packs the stage must return its input unchanged, even for English number words and
    // digits before a percent word.
    for (const auto& pack : {DictationLanguagePack::french(), DictationLanguagePack::spanish()}) {
        const auto tokens = T::tokenize(u"vingt-cinq cinq pour cent twenty-five 25 prozent", pack);
        EXPECT_EQ(DictationStages::convertNumbers(tokens, pack), tokens);
    }
    // A long run of scale words stops converting instead of overflowing.
    const auto en = DictationLanguagePack::english();
    QString many = "one";
    for (int k = 0; k < 12000; ++k) {
        many += " thousand one";
    }
    // Only a non-empty result is required. Where exactly the conversion stops is left open.
    EXPECT_FALSE(numbers(many.toUtf8().constData(), en).isEmpty());
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

TEST(DictationToneStage, WholeRunsPerMode) {
    // The greeting and the sign-off each become a paragraph of their own, with the name on the
    // next line. A full stop dictated after the name is dropped, so the first two inputs give the
    // same letter.
    expectRuns({{"hi john comma thanks for the update period best regards comma John",
                 "Hi john,\n\nThanks for the update.\n\nBest regards,\nJohn"},
                {"hi john comma thanks for the update period best regards comma John period",
                 "Hi john,\n\nThanks for the update.\n\nBest regards,\nJohn"},
                {"hello team comma the build is green period thanks comma Anna",
                 "Hello team,\n\nThe build is green.\n\nThanks,\nAnna"}},
               DictationMode::formal);
    // Steps turn into a numbered list only when a second one follows; a single "step one" remains
    // text. The comma before the next step is dropped, and typographic quotes, dashes and ellipses
    // become plain ASCII.
    expectRuns({{"step one mix the flour comma step two add water period", "1. mix the flour\n2. add water."},
                {"step one mix the flour", "step one mix the flour"},
                {"\u201Cquoted\u201D text \u2014 with \u2013 dashes\u2026 and \u2018single\u2019",
                 "\"quoted\" text - with - dashes... and 'single'"}},
               DictationMode::prompt);
    // Casual text loses the final full stop but keeps the one between sentences, and nothing is
    // capitalised.
    expectRuns({{"sounds good period see you then period", "sounds good. see you then"}}, DictationMode::casual);
    // A missing full stop is added to "see you soon" but not to "thank you", to a short line such
    // as "Hello", or after a closing bracket. "example.com" shows that a dot inside a word does
    // not begin a new sentence.
    expectRuns({{"i think i\u2019m right and i can go", "I think I\u2019m right and I can go."},
                {"check example.com and the iPhone period ok", "Check example.com and the iPhone. Ok."},
                {"thank you", "Thank you"},
                {"see you soon", "See you soon."},
                {"wait\u2026 what", "Wait\u2026 what"},
                {"new paragraph hello new line world is big", "Hello\nWorld is big."},
                {"open paren hello there friend close paren", "(Hello there friend)"}},
               DictationMode::plain);
    // The pronoun rule is English only; the first character takes the full upper-case mapping.
    expectRuns({{"ich und i gehen", "Ich und i gehen."}, {"ßtraße ist lang", "SStraße ist lang."}},
               DictationMode::plain, u"de-DE");
}

TEST(DictationToneStage, KeepsCaseAndStepNumbers) {
    // A word keeps its case if it has a capital after the first letter or a dot, underscore, at
    // sign or backtick that marks it as a name or code. Trailing dots, the dots of "e.g." and a
    // leading capital do not count.
    const struct {
        const char* word;
        bool keeps;
    } words[] = {{"example.com", true}, {"iPhone", true}, {"eBay", true}, {"a_b", true}, {"x@y", true},
                 {"`x`", true},         {"wait...", false}, {"hello", false}, {"e.g.", false}, {"Hello", false}};
    for (const auto& w : words) {
        EXPECT_EQ(DictationStages::keepsCase(QString::fromUtf8(w.word)), w.keeps) << w.word;
    }
    const auto en = DictationLanguagePack::english();
    // Index 0 is the step word itself, and the number is read from what follows it.
    const auto step = [&](const char* text) { return DictationStages::stepNumber(T::tokenize(QString::fromUtf8(text), en), 0, en); };
    EXPECT_EQ(step("step 3"), 3);
    EXPECT_EQ(step("Step twelve"), 12);
    EXPECT_EQ(step("step 100"), std::nullopt);
    EXPECT_EQ(step("step 0"), std::nullopt);
    // The digits exceed 64 bits, so the value must be rejected and not wrap round to a small step
    // number.
    EXPECT_EQ(step("step 99999999999999999999999"), std::nullopt);
    EXPECT_EQ(step("step"), std::nullopt);
}

// Random sequences of pack words, numbers and marks never crash and give stable output.
TEST(DictationTextPipeline, RandomInputIsStable) {
    // The generator only shifts and XORs, so a zero state would stay zero forever; the seed must
    // be non-zero. Being fixed, it gives the same texts on each run.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    DictationPipelineOptions options;
    options.spokenCommands = options.removeFillers = options.selfCorrection = options.numbers = options.toneRules = true;
    options.replacements = {{"new", "brand-new", false}};
    options.terms = {"GitHub"};
    const DictationTextPipeline pipeline(options);
    for (const char16_t* locale : {u"en-US", u"de-DE", u"fr-FR", u"es-ES"}) {
        const auto pack = DictationLanguagePack::forLocale(DictationLanguagePack::languageCode(locale));
        QStringList vocabulary{",", ".", "?", "\u2026", "\u2014", "\"", "(", ")", "-", "1.", "25", "\n", "\u00E9\u0301",
                               "\U0001F600"};
        for (const auto& entry : pack.commands) {
            vocabulary.append(entry.phrase.join(u' '));
        }
        for (const auto* list : {&pack.correctionMarkers, &pack.clauseFillers, &pack.greetings, &pack.signOffs}) {
            for (const auto& phrase : *list) {
                vocabulary.append(phrase.join(u' '));
            }
        }
        vocabulary += QStringList(pack.fillers.begin(), pack.fillers.end());
        vocabulary += QStringList(pack.stepWords.begin(), pack.stepWords.end());
        // A pack may have no number table, so its words are added only when it exists.
        if (pack.numbers) {
            vocabulary += pack.numbers->small.keys();
            vocabulary += pack.numbers->tens.keys();
            vocabulary += pack.numbers->scales.keys();
            vocabulary += QStringList(pack.numbers->percentWords.begin(), pack.numbers->percentWords.end());
        }
        // Keys and sets may be listed in a different order from one run to the next. Sorting makes
        // the same random index pick the same word, so a failure can be repeated.
        vocabulary.sort();
        for (int round = 0; round < 300; ++round) {
            QString text;
            // Lengths run from 0 to 39, which includes the empty text.
            const int length = int(next() % 40);
            for (int k = 0; k < length; ++k) {
                text += vocabulary[qsizetype(next() % vocabulary.size())];
                // About one time in five no space follows, which fuses words and marks into tokens
                // the tables above do not contain.
                text += next() % 5 == 0 ? QString() : QStringLiteral(" ");
            }
            const auto mode = allDictationModes[next() % 4];
            const QString once = pipeline.run(text, DictationLocale(locale), mode, true);
            // The same input is run twice on one pipeline, so anything it keeps between runs must
            // not change the answer. The output is not fed back in.
            EXPECT_EQ(pipeline.run(text, DictationLocale(locale), mode, true), once) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace orbly
