#include "kit/calls/teleprompter.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using Command = TeleprompterCommand;
using Key = TeleprompterKey;
using Mods = TeleprompterModifiers;

struct WordCase {
    const char* token;
    qsizetype location;
    qsizetype length;
    bool ends;
};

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
    EXPECT_EQ(TeleprompterScript::normalize(u"—"_s), u""_s);
    EXPECT_EQ(TeleprompterScript::tokens(u"The QUICK, brówn — fox!"_s),
              (QStringList{u"the"_s, u"quick"_s, u"brown"_s, u"fox"_s}));
}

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
    TeleprompterModel model(u"one two three"_s, 120, 30);
    model.apply(Command::togglePlay);
    ASSERT_TRUE(model.isPlaying());
    EXPECT_TRUE(model.advance(1.0));
    EXPECT_EQ(model.position(), 0.5);
    EXPECT_EQ(model.elapsed(), 0.25);
    for (const double dt : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(model.advance(dt));
    }
    EXPECT_EQ(model.position(), 0.5);
    EXPECT_EQ(model.remainingSeconds(), 1.25);
    EXPECT_EQ(model.totalSeconds(), 1.5);
    while (model.advance(0.25)) {
    }
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.position(), 3.0);
    EXPECT_EQ(model.currentWordIndex(), 2);
    EXPECT_EQ(model.progress(), 1.0);
    EXPECT_FALSE(model.advance(0.1));
    model.apply(Command::togglePlay);
    EXPECT_TRUE(model.isPlaying());
    EXPECT_EQ(model.position(), 0.0);
    EXPECT_EQ(model.elapsed(), 0.0);

    TeleprompterModel empty(u"  \n "_s, 140, 30);
    empty.apply(Command::togglePlay);
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(empty.position(), 0.0);
    EXPECT_EQ(empty.progress(), 0.0);
}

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
    model.setPosition(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(model.position(), 0.0);
    model.setPosition(7);
    EXPECT_EQ(model.position(), 1.0);
}

TEST(TeleprompterModel, SentenceJumps) {
    // Sentences start at words 0, 4 and 9.
    TeleprompterModel model(u"a b c d. e f g h i! j k l"_s, 140, 30);
    ASSERT_EQ(model.wordCount(), 12);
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
    EXPECT_EQ(aligner.advance(u"the quick"_s), std::nullopt);  // behind: stays
    EXPECT_EQ(aligner.position, 4);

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

    // Prefixes of four characters or more match; "cat" is no "cats".
    const TeleprompterScript longer(u"our presentation of cats today"_s);
    TeleprompterVoiceAligner prefixes(longer, 40, 2, 6);
    EXPECT_EQ(prefixes.runLength(1, {u"our"_s, u"present"_s}), 2);
    EXPECT_EQ(prefixes.runLength(3, {u"of"_s, u"cat"_s}), 0);
    // Only the last `tail` heard tokens count.
    TeleprompterVoiceAligner shortTail(longer, 40, 2, 1);
    EXPECT_EQ(shortTail.advance(u"our presentation"_s), 2);

    // Equal runs: the candidate nearer the position wins.
    const TeleprompterScript repeated(u"go on go on go on"_s);
    TeleprompterVoiceAligner near(repeated, 40, 2, 6);
    near.seek(3);
    EXPECT_EQ(near.advance(u"go on"_s), 4);
    near.seek(100);
    EXPECT_EQ(near.position, 6);
}

}  // namespace
}  // namespace orbly
