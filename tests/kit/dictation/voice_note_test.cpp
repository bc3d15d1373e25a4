/*
 * Follows a dictated text into its three outputs: a short title, an HTML body wrapped in an
 * AppleScript for Notes, and a reminder made with the quick reminder parser. The title feeds the
 * body, and the body is escaped once as HTML and again as a script string. Whenever a reminder's
 * title differs from what was said, the full text must survive in its notes.
 */
#include "kit/dictation/voice_note.h"

#include "kit/foundation/clock.h"
#include "kit/reminders/quick_reminder_parser.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

TEST(VoiceNote, Title) {
    // The limit is 60 characters. The words up to kappa take 56 and lambda would bring them to 63,
    // so the title is cut after kappa.
    const QString eighty = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi"_s;
    // With no space to cut at, the word itself is split after 60 characters.
    const QString word61 = QString(61, u'w');
    const struct {
        QString text;
        QString title;
    } cases[] = {
        {u"  Buy milk. Then bread\nsecond line"_s, u"Buy milk"_s},
        {u"\n\nIs it raining? Maybe"_s, u"Is it raining"_s},
        {u"今日は晴れ。明日"_s, u"今日は晴れ"_s},
        {u"Stop！now"_s, u"Stop"_s},
        {u"Why？"_s, u"Why"_s},
        {u"\t padded line \t"_s, u"padded line"_s},
        {eighty, u"alpha beta gamma delta epsilon zeta eta theta iota kappa…"_s},
        {word61, QString(60, u'w') + u"…"_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VoiceNote(c.text, 0).title(), c.title) << c.text.toStdString();
    }
}

TEST(VoiceNote, BodyAndScript) {
    const VoiceNote note(u"Tom & \"Jerry\" <3\n\n \t\nit's C:\\path"_s, 0);
    EXPECT_EQ(note.notesBody(),
              u"<div><b>Tom &amp; &quot;Jerry&quot; &lt;3</b></div>"
              "<div>Tom &amp; &quot;Jerry&quot; &lt;3</div><div><br></div><div><br></div>"
              "<div>it&#39;s C:\\path</div>"_s);
    // Quotes are already HTML entities here, so none can end the script string early.
    EXPECT_FALSE(note.notesBody().contains(u'"'));
    EXPECT_EQ(note.notesScript(), u"tell application id \"com.apple.Notes\"\n"
                                  "    make new note with properties {body:\"<div><b>Tom &amp; &quot;Jerry&quot; &lt;3"
                                  "</b></div><div>Tom &amp; &quot;Jerry&quot; &lt;3</div><div><br></div><div><br>"
                                  "</div><div>it&#39;s C:\\\\path</div>\"}\nend tell"_s);
    const VoiceNote empty(u" \n "_s, 0);
    EXPECT_TRUE(empty.isEmpty());
    // White space alone still gives a well-formed body, with an empty title and a single blank
    // line.
    EXPECT_EQ(empty.notesBody(), u"<div><b></b></div><div><br></div>"_s);
}

TEST(VoiceNote, AppleScriptString) {
    // Tabs and line breaks become spaces, quotes and backslashes get a backslash, and other
    // control characters are dropped.
    EXPECT_EQ(VoiceNote::appleScriptString(u"a\tb\nc\rd\"e\\f\u0007g\u0085h😀"_s), u"\"a b c d\\\"e\\\\fgh😀\""_s);
}

TEST(VoiceNote, Reminder) {
    const QuickReminderParser parser{Calendar(QTimeZone::utc())};
    const double now = secondsSince1970(800'000'000);  // a moment in 2026
    const auto reminder = [&](const QString& text) { return VoiceNote(text, now).reminder(parser); };

    const auto plain = reminder(u"Call the bank"_s);
    EXPECT_EQ(plain.title, u"Call the bank"_s);
    EXPECT_EQ(plain.due, std::nullopt);
    // The title already says everything, so there are no notes.
    EXPECT_EQ(plain.notes, std::nullopt);

    const auto ended = reminder(u"Call the bank!"_s);
    EXPECT_EQ(ended.title, u"Call the bank"_s);
    EXPECT_EQ(ended.notes, u"Call the bank!"_s);

    const auto lines = reminder(u"Water\nthe plants."_s);
    EXPECT_EQ(lines.title, u"Water the plants"_s);
    EXPECT_EQ(lines.notes, u"Water\nthe plants."_s);

    const auto timed = reminder(u"call mum in 20 min"_s);
    EXPECT_EQ(timed.title, u"Call mum"_s);  // as the parser gives it
    ASSERT_TRUE(timed.due);
    EXPECT_NEAR(*timed.due, now + 1200, 1);  // seconds since 1970, like the note's date
    EXPECT_EQ(timed.notes, u"call mum in 20 min"_s);

    const QString long250 = QString(250, u'x');
    const auto longOne = reminder(long250);
    // The parser's capital letter counts towards the 200 characters kept before the ellipsis.
    EXPECT_EQ(longOne.title, u"X"_s + QString(199, u'x') + u"…"_s);
    EXPECT_EQ(longOne.notes, long250);

    const auto empty = reminder(u""_s);
    EXPECT_EQ(empty, VoiceNote::Reminder{});
}

}  // namespace
}  // namespace orbly
