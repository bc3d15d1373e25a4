/*
 * Checks a teleprompter from its text to following a voice. A script is cut into words with a
 * plain token, a place in the text and a sentence-end mark; the model moves a fractional word
 * position through them by time, command or sentence; the aligner moves a whole-word position by
 * comparing recognised speech with the tokens. In both, a position counts words already passed, so
 * 0 is the start and the word count is the end. The last tests feed the aligner wrongly heard
 * speech, first fixed samples and then simulated readings, and bound how far it may run ahead or
 * fall behind.
 */
#include "kit/calls/teleprompter.h"

#include "tests/kit/activities/activities_test_support.h"
#include "tests/kit/calls/mishearing_recogniser.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using Command = TeleprompterCommand;
using Key = TeleprompterKey;
using Mods = TeleprompterModifiers;

// The location and length count UTF-16 units of the original text, while the token is the
// normalised form. In "👋 hi" the emoji takes two units and the space one, so "hi" starts at 3.
struct WordCase {
    const char* token;
    qsizetype location;
    qsizetype length;
    bool ends;
};

// Punctuation attached to a word counts in its length but not in its token: "Hello," has length 6
// and token "hello". A sign standing alone is no word, yet it can end a sentence: in "Yes ?" the
// word keeps length 3 and is marked as the end, while a lone dash marks nothing. A blank line or a
// line separator ends a sentence too.
TEST(TeleprompterScript, CutsWords) {
    const struct {
        QString text;
        std::vector<WordCase> words;
    } cases[] = {
        {u"Hello, world. Next"_s, {{"hello", 0, 6, false}, {"world", 7, 6, true}, {"next", 14, 4, false}}},
        {u"Wait — what?"_s, {{"wait", 0, 4, false}, {"what", 7, 5, true}}},
        {u"Yes ?"_s, {{"yes", 0, 3, true}}},
        {u"👋 hi"_s, {{"hi", 3, 2, false}}},
        {u"One\n\nTwo"_s, {{"one", 0, 3, true}, {"two", 5, 3, false}}},
        {u"Café's ３Ｄ\u3000end。"_s, {{"cafes", 0, 6, false}, {"3d", 7, 2, false}, {"end", 10, 4, true}}},
        {u"a\u2028b"_s, {{"a", 0, 1, true}, {"b", 2, 1, false}}},
        {u"  \n\t "_s, {}},
        {u""_s, {}},
    };
    for (const auto& c : cases) {
        const TeleprompterScript script(c.text);
        ASSERT_EQ(script.words.size(), qsizetype(c.words.size())) << c.text.toStdString();
        for (size_t i = 0; i < c.words.size(); ++i) {
            const auto& w = script.words[qsizetype(i)];
            EXPECT_EQ(w, (TeleprompterScript::Word{{c.words[i].location, c.words[i].length},
                                                   QString::fromUtf8(c.words[i].token), c.words[i].ends}))
                << c.text.toStdString() << " word " << i;
        }
    }
    // A lone dash normalises to nothing, and tokens() leaves such pieces out: the dash between
    // "brówn" and "fox" adds no empty entry to the list.
    EXPECT_EQ(TeleprompterScript::normalize(u"—"_s), u""_s);
    EXPECT_EQ(TeleprompterScript::tokens(u"The QUICK, brówn — fox!"_s),
              (QStringList{u"the"_s, u"quick"_s, u"brown"_s, u"fox"_s}));
}

// Shift makes no difference to space, but control or command with a named key gives no command, so
// those combinations stay free. For characters the command key is required, letter case is
// ignored, and adding option cancels the match. "=" with shift is accepted beside "+" because many
// keyboards have both on one key.
TEST(TeleprompterCommand, KeyMap) {
    const struct {
        Key key;
        Mods modifiers;
        std::optional<Command> command;
    } cases[] = {
        {Key::named(Key::Kind::space), Mods{}, Command::togglePlay},
        {Key::named(Key::Kind::space), Mods::shift, Command::togglePlay},
        {Key::named(Key::Kind::space), Mods::control, std::nullopt},
        {Key::named(Key::Kind::returnKey), Mods{}, Command::togglePlay},
        {Key::named(Key::Kind::up), Mods{}, Command::faster},
        {Key::named(Key::Kind::down), Mods{}, Command::slower},
        {Key::named(Key::Kind::left), Mods{}, Command::backSentence},
        {Key::named(Key::Kind::right), Mods::command, std::nullopt},
        {Key::named(Key::Kind::escape), Mods{}, Command::exit},
        {Key::character(u"="_s), Mods::command | Mods::shift, Command::biggerText},
        {Key::character(u"+"_s), Mods::command, Command::biggerText},
        {Key::character(u"-"_s), Mods::command, Command::smallerText},
        {Key::character(u"R"_s), Mods::command, Command::restart},
        {Key::character(u"r"_s), Mods::command | Mods::option, std::nullopt},
        {Key::character(u"r"_s), Mods{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forKey(c.key, c.modifiers), c.command) << int(c.key.kind) << ' ' << c.modifiers.rawValue;
    }
}

TEST(TeleprompterModel, PacedPlaying) {
    // 120 words a minute is 2 words a second, which makes the expected values below exact in
    // binary floating point.
    TeleprompterModel model(u"one two three"_s, 120, 30);
    model.apply(Command::togglePlay);
    ASSERT_TRUE(model.isPlaying());
    // One call counts for at most a quarter of a second, so a long gap between calls can't skip
    // text: 1.0 s is cut to 0.25 s, which is 0.5 word.
    EXPECT_TRUE(model.advance(1.0));
    EXPECT_EQ(model.position(), 0.5);
    EXPECT_EQ(model.elapsed(), 0.25);
    // A zero, negative or NaN step moves nothing, but the result stays true because the model is
    // still playing.
    for (const double dt : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(model.advance(dt));
    }
    EXPECT_EQ(model.position(), 0.5);
    // At 2 words a second, the 2.5 words left take 1.25 s and all 3 take 1.5 s.
    EXPECT_EQ(model.remainingSeconds(), 1.25);
    EXPECT_EQ(model.totalSeconds(), 1.5);
    // Five steps of half a word lead from 0.5 to 3.0. The loop relies on advance() returning false
    // once the end is reached.
    while (model.advance(0.25)) {
    }
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.position(), 3.0);
    // The position may equal the word count, but the index stays on the last word so that it can
    // still be used to look a word up.
    EXPECT_EQ(model.currentWordIndex(), 2);
    EXPECT_EQ(model.progress(), 1.0);
    EXPECT_FALSE(model.advance(0.1));
    // Starting again at the end goes back to the first word and clears the elapsed time.
    model.apply(Command::togglePlay);
    EXPECT_TRUE(model.isPlaying());
    EXPECT_EQ(model.position(), 0.0);
    EXPECT_EQ(model.elapsed(), 0.0);

    // A text without words can't start playing, and its progress is 0 rather than the result of 0
    // divided by 0.
    TeleprompterModel empty(u"  \n "_s, 140, 30);
    empty.apply(Command::togglePlay);
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(empty.position(), 0.0);
    EXPECT_EQ(empty.progress(), 0.0);
}

// The limits hold on every route tried here: commands, setters and the constructor. A pace of 1000
// becomes 220 and a text size of 1 becomes 24.
TEST(TeleprompterModel, PaceAndSizeAreClamped) {
    TeleprompterModel model(u"x"_s, 215, 39);
    model.apply(Command::faster);
    EXPECT_EQ(model.wpm(), 220);
    model.apply(Command::faster);
    EXPECT_EQ(model.wpm(), 220);
    model.setWpm(85);
    model.apply(Command::slower);
    EXPECT_EQ(model.wpm(), 80);
    model.apply(Command::biggerText);
    EXPECT_EQ(model.fontSize(), 40);
    EXPECT_EQ(TeleprompterModel(u"x"_s, 1000, 1).wpm(), 220);
    EXPECT_EQ(TeleprompterModel(u"x"_s, 1000, 1).fontSize(), 24);
    // NaN compares false with both bounds, so a clamp made only of comparisons would let it
    // through; it has to end up at 0.
    model.setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(model.position(), 0.0);
    model.setPosition(7);
    EXPECT_EQ(model.position(), 1.0);
}

TEST(TeleprompterModel, SentenceJumps) {
    // Sentences start at words 0, 4 and 9.
    TeleprompterModel model(u"a b c d. e f g h i! j k l"_s, 140, 30);
    ASSERT_EQ(model.wordCount(), 12);
    // Going back from well inside a sentence returns to its start (4.6 to 4), but from just after
    // the start it goes to the sentence before (9.3 to 4), so repeated presses keep moving while
    // the text plays. Going forward from the last sentence leads to the end, 12.
    const struct {
        double from;
        Command command;
        double to;
    } cases[] = {
        {10.7, Command::backSentence, 9},  {9.3, Command::backSentence, 4},     {0.2, Command::backSentence, 0},
        {4.6, Command::backSentence, 4},   {5, Command::forwardSentence, 9},    {10, Command::forwardSentence, 12},
        {3.9, Command::forwardSentence, 4}, {12, Command::backSentence, 9},
    };
    for (const auto& c : cases) {
        model.setPosition(c.from);
        model.apply(c.command);
        EXPECT_EQ(model.position(), c.to) << c.from;
    }
    TeleprompterModel empty(u""_s, 140, 30);
    empty.apply(Command::forwardSentence);
    EXPECT_EQ(empty.position(), 0.0);
}

// A new text keeps the place and the playing state as long as the position still fits. With only
// two words, 3.5 is cut to 2.0, which is the end, so playing stops.
TEST(TeleprompterModel, ReplacingTheText) {
    TeleprompterModel model(u"one two three four"_s, 140, 30);
    model.setPosition(3.5);
    model.play();
    model.setText(u"one two three four"_s);
    EXPECT_EQ(model.position(), 3.5);
    EXPECT_TRUE(model.isPlaying());
    model.setText(u"one two three four five six"_s);
    EXPECT_EQ(model.position(), 3.5);
    EXPECT_TRUE(model.isPlaying());
    model.setText(u"one two"_s);
    EXPECT_EQ(model.position(), 2.0);
    EXPECT_FALSE(model.isPlaying());
}

TEST(TeleprompterVoiceAligner, FollowsTheSpeaker) {
    const TeleprompterScript script(u"The quick brown fox jumps"_s);
    TeleprompterVoiceAligner aligner(script, 40, 2, 6);
    EXPECT_EQ(aligner.advance(u"the quick"_s), 2);
    EXPECT_EQ(aligner.advance(u"the quick brown fox"_s), 4);
    // An empty result means no move; the position keeps its value and is not reset.
    EXPECT_EQ(aligner.advance(u"the quick"_s), std::nullopt);  // behind: stays
    EXPECT_EQ(aligner.position, 4);

    // Each entry gets its own aligner, so no earlier position influences it. A word left out
    // ("quick fox") or added ("um") is tolerated, but the order matters: "fox quick" moves
    // nothing.
    const struct {
        const char* heard;
        std::optional<std::int64_t> position;
    } fresh[] = {
        {"quick fox", 4}, {"the quick um brown", 3}, {"jumps", 5}, {"fox quick", std::nullopt}, {"", std::nullopt},
        {"Brown, FOX!", 4},
    };
    for (const auto& c : fresh) {
        TeleprompterVoiceAligner a(script, 40, 2, 6);
        EXPECT_EQ(a.advance(QString::fromUtf8(c.heard)), c.position) << c.heard;
    }

    // Words of four characters or more match the start of each other; "cat" is no "cats".
    const TeleprompterScript longer(u"our presentation of cats today plan"_s);
    // The run is counted backwards from the given script index, with the last heard token matched
    // there first. "present" fits "presentation" at 1 and "our" fits at 0, giving 2. With "cat"
    // against "cats" at 3 the first comparison already fails, so the "of" before it doesn't help.
    // The longer word may be on either side, as "todays" and "today" show.
    TeleprompterVoiceAligner prefixes(longer, 40, 2, 6);
    EXPECT_EQ(prefixes.runLength(1, {u"our"_s, u"present"_s}), 2);
    EXPECT_EQ(prefixes.runLength(3, {u"of"_s, u"cat"_s}), 0);
    EXPECT_EQ(prefixes.runLength(5, {u"todays"_s, u"plans"_s}), 2);
    // Only the last `tail` heard tokens count.
    TeleprompterVoiceAligner shortTail(longer, 40, 2, 1);
    EXPECT_EQ(shortTail.advance(u"our presentation"_s), 2);

    // Equal runs: the candidate nearer the position wins.
    const TeleprompterScript repeated(u"go on go on go on"_s);
    TeleprompterVoiceAligner near(repeated, 40, 2, 6);
    // From 3, the "go on" ending at 4 is chosen over the one ending at 6.
    near.seek(3);
    EXPECT_EQ(near.advance(u"go on"_s), 4);
    // A seek beyond the script stops at its word count, 6.
    near.seek(100);
    EXPECT_EQ(near.position, 6);
}


// A script of everyday speech, full of the short words recognisers confuse.
const QString kSpeech = uR"(Thanks for joining the call today. This is the plan for the quarter, and the first part is about the budget.
We spent most of the money on the new office in the spring. The rest of the money went to the team and to the tools of the team.
This month the numbers of the sales team are better than the numbers of the last month. The goal of the quarter is the same as the goal of the year.
In the next part of the call we look at the risks. The biggest risk is the date of the launch, and the second is the cost of the servers.
We think the launch can move to the end of the summer. If that happens, the cost of the servers goes down for the first months.
Let us take the questions now, and then we close the call with the next steps of the plan.)"_s;

TEST(TeleprompterVoiceAligner, AMisheardWordDoesNotCarryTheTextAway) {
    const TeleprompterScript script(kSpeech);
    // What a recogniser made of the speech so far, with the reader's place before it: "for"
    // heard as "of" or "in", "is" as "that", a word lost. Each ends with common words found
    // again far ahead ("of the", "in the", "and to"), where the plain rule jumped 15 to 30
    // words and never came back.
    struct Case {
        std::int64_t at;      // the aligner's place before
        qsizetype spoken;     // the words said so far
        QString heard;
    };
    const Case cases[] = {
        {10, 12, u"thanks for joining call today this is the plan of the"_s},
        {11, 12, u"thanks for joining that call today this that the plan for the of"_s},
        {10, 12, u"thanks for joining the call today this is the plan in the"_s},
        {14, 15, u"thanks for joining the call tod this is the plan for the quarter and to"_s},
        {1, 4, u"thanks of the"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard.toStdString());
        TeleprompterVoiceAligner aligner(script, 40, 2, 6);
        aligner.seek(c.at);
        aligner.advance(c.heard);
        // Only running ahead is tested, with three words of slack; staying behind passes. For
        // "thanks of the", with 4 words said, the position may be at most 7.
        EXPECT_LE(aligner.position, c.spoken + 3);
    }
    // Several words in a row are a real move, farther on: the first words lost ("thanks for
    // joining the call today" as PocketSphinx heard espeak-ng say it), or the reader skipping on.
    TeleprompterVoiceAligner lost(script, 40, 2, 6);
    // "this is the" is a run of three in a row and ends at the script's ninth word, although
    // nothing before it fits there.
    EXPECT_EQ(lost.advance(u"to the sport loot little to do this is the"_s), 9);
    TeleprompterVoiceAligner skipped(script, 40, 2, 6);
    // All six heard words match in a row, which is enough for a jump from 0 to 27, the count up to
    // and including "money".
    EXPECT_EQ(skipped.advance(u"we spent most of the money"_s), 27);
}

TEST(TeleprompterVoiceAligner, KeepsUpWithARecogniserThatMakesMistakes) {
    const TeleprompterScript script(kSpeech);
    const auto count = static_cast<std::int64_t>(script.words.size());
    // Each recogniser reads the speech 40 times (40 seeds). The script repeats phrases ("the
    // cost of the servers"), so now and then the text runs a phrase ahead; it must not run
    // away (the plain rule led by 30 to 50 words on average and by up to 129), and it must
    // be with the speaker at the end.
    struct Case {
        const char* name;
        // Given in the order substitute, drop, insert, each out of 100 spoken words.
        testing::MishearingRecogniser::Rates rates;
        std::int64_t mostLead;    // in any run
        std::int64_t behindAtEnd;
    };
    const Case cases[] = {
        {"a good recogniser", {5, 3, 3}, 24, 4},
        {"an average one", {10, 6, 6}, 24, 8},
        {"a poor one", {20, 8, 10}, 48, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double leads = 0;
        constexpr std::uint32_t seeds = 40;
        for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed);
            testing::MishearingRecogniser recogniser(seed, c.rates);
            TeleprompterVoiceAligner aligner(script, 40, 2, 6);
            std::int64_t worstLead = 0;
            // Here spoken is an index, so spoken + 1 words have been said once hear() returns. The
            // lead is taken after each word to catch a peak that is gone by the end, and it starts
            // at 0, so lagging doesn't offset it.
            for (std::int64_t spoken = 0; spoken < count; ++spoken) {
                aligner.advance(recogniser.hear(script.words[spoken].token));
                worstLead = std::max(worstLead, aligner.position - (spoken + 1));
            }
            leads += double(worstLead);
            EXPECT_LE(worstLead, c.mostLead);
            EXPECT_GE(aligner.position, count - c.behindAtEnd);
        }
        // A single run may reach the higher limit of its case, but the average over the seeds must
        // stay low, so large leads have to be rare.
        EXPECT_LE(leads / seeds, 8.0) << "the worst lead of a run, on average";
    }
}

}  // namespace
}  // namespace orbly
