/*
 * Follows a call note from start to end: a kind yields a template with placeholders, a context
 * built from a call fills them in, and captured lines are then inserted under a heading of that
 * text. Each step feeds the next, and the last test chains them by rendering the meeting template
 * and capturing into it three times. Strings are compared exactly, so blank lines, trailing spaces
 * and line breaks count as behaviour.
 */
#include "kit/calls/call_note_template.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using TemplateKind = CallNoteTemplate::Kind;

class CallNoteTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle is shared by the whole process, so it is set before each test to keep the
        // localised text from depending on what ran earlier.
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }
    // Summer time has not begun on 7 March, so Berlin is one hour ahead of UTC and the 13:05 UTC
    // start reads 14:05.
    const QTimeZone berlin{"Europe/Berlin"};
    const QLocale british{QLocale::English, QLocale::UnitedKingdom};
    // Friday 7 March 2025, 14:05 in Berlin.
    const QDateTime start{QDate(2025, 3, 7), QTime(13, 5), QTimeZone::utc()};
};

TEST_F(CallNoteTemplateTest, BuiltInTexts) {
    // The custom text is dropped for a built-in kind. {app} follows {time} with no separator
    // because the separator comes with the value, so a missing app leaves no stray dot.
    EXPECT_EQ(CallNoteTemplate::make(TemplateKind::blank, u"ignored"_s),
              (CallNoteTemplate{TemplateKind::blank, u"# {title}\n{date} \u00b7 {time}{app}\n\n## Notes\n- \n"_s}));
    const struct {
        TemplateKind kind;
        QStringList headings;
    } cases[] = {
        {TemplateKind::meeting, {u"Agenda"_s, u"Notes"_s, u"Action items"_s, u"Questions"_s, u"Follow-ups"_s}},
        {TemplateKind::oneOnOne, {u"Wins"_s, u"Blockers"_s, u"Notes"_s, u"Action items"_s}},
        {TemplateKind::standup, {u"Goals"_s, u"Blockers"_s, u"Notes"_s}},
    };
    for (const auto& c : cases) {
        QString expected = u"# {title}\n{date} \u00b7 {time}{app}\n"_s;
        for (const QString& heading : c.headings) {
            // Each section opens with a blank line and holds one empty bullet, except that action
            // items get a checkbox. Standup thus ends in "\n## Goals\n- \n\n## Blockers\n- \n\n##
            // Notes\n- \n".
            expected += u"\n## "_s + heading + (heading == u"Action items"_s ? u"\n- [ ] \n"_s : u"\n- \n"_s);
        }
        EXPECT_EQ(CallNoteTemplate::make(c.kind, QString()), (CallNoteTemplate{c.kind, expected}));
    }
    // Custom text made only of whitespace yields the meeting template, kind included; any visible
    // text is kept untrimmed, as the next check shows.
    EXPECT_EQ(CallNoteTemplate::make(TemplateKind::custom, u" \n\t "_s), CallNoteTemplate::make(TemplateKind::meeting, QString()));
    EXPECT_EQ(CallNoteTemplate::make(TemplateKind::custom, u"  {title}  "_s), (CallNoteTemplate{TemplateKind::custom, u"  {title}  "_s}));

    const auto encoded = CallNoteTemplate::make(TemplateKind::oneOnOne, QString()).encode();
    EXPECT_EQ(encoded["id"], "oneOnOne");
    EXPECT_EQ(CallNoteTemplate::decode(encoded), CallNoteTemplate::make(TemplateKind::oneOnOne, QString()));
    // Decoding takes the stored identifier, such as "standup", and not the title shown to the
    // user.
    EXPECT_FALSE(CallNoteTemplate::decode(nlohmann::json{{"id", "Stand-up"}, {"body", ""}}));
    EXPECT_EQ(title(TemplateKind::oneOnOne), u"1:1"_s);
    EXPECT_EQ(callNoteTemplateKindFromString(u"standup"), TemplateKind::standup);
}

TEST_F(CallNoteTemplateTest, Rendering) {
    const CallNoteTemplate blank = CallNoteTemplate::make(TemplateKind::blank, QString());
    const struct {
        const char* what;
        CallTemplateContext context;
        CallNoteTemplate noteTemplate;
        const char* text;
    } cases[] = {
        {"no app", {u"Sync"_s, start, std::nullopt, british, berlin}, blank,
         "# Sync\nFri, 7 Mar \u00b7 14:05\n\n## Notes\n- \n"},
        {"empty app", {u"Sync"_s, start, u""_s, british, berlin}, blank,
         "# Sync\nFri, 7 Mar \u00b7 14:05 \u00b7 \n\n## Notes\n- \n"},
        {"app, German", {u"Sync"_s, start, u"Zoom"_s, QLocale(QLocale::German, QLocale::Germany), berlin}, blank,
         "# Sync\nFr., 7. M\u00e4rz \u00b7 14:05 \u00b7 Zoom\n\n## Notes\n- \n"},
        {"twice, and a title holding a placeholder", {u"{date}"_s, start, std::nullopt, british, QTimeZone::utc()},
         {TemplateKind::custom, u"{title} {time}{time}{unknown}"_s}, "Fri, 7 Mar 13:0513:05{unknown}"},
        {"no placeholders", {u"x"_s, start, u"Zoom"_s, british, berlin}, {TemplateKind::custom, u"plain\r\n"_s}, "plain\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.context.render(c.noteTemplate), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST_F(CallNoteTemplateTest, ContextsFromCalls) {
    CallContext call(u"C"_s, CallDetectionSource::callApp, u"us.zoom.xos"_s, u"Zoom"_s, std::nullopt, std::nullopt,
                     start, {});
    const CallTemplateContext plain(call, british, berlin);
    // Without an event the app name serves as the title, and the app is left out so that it does
    // not appear twice.
    EXPECT_EQ(plain, CallTemplateContext(u"Zoom"_s, start, std::nullopt, british, berlin));
    call.calendarEvent = CallCalendarEvent{u"E"_s, u"Weekly"_s, start.addSecs(-300), start.addSecs(3600), true};
    const CallTemplateContext withEvent(call, british, berlin);
    // The event supplies both title and start, here five minutes before the call was detected
    // (13:00 instead of 13:05 UTC), and the app name moves to its own field.
    EXPECT_EQ(withEvent, CallTemplateContext(u"Weekly"_s, start.addSecs(-300), u"Zoom"_s, british, berlin));
}

TEST_F(CallNoteTemplateTest, CaptureLines) {
    const QString american = CallNoteCapture::line(start, u"Decision: ship it"_s,
                                                   QLocale(QLocale::English, QLocale::UnitedStates), berlin);
    EXPECT_EQ(american, u"- [2:05 PM] Decision: ship it"_s);
    // Newer locale data puts a narrow no-break space before PM; the line must hold a plain space
    // instead.
    EXPECT_FALSE(american.contains(QChar(0x202F)));
    EXPECT_EQ(CallNoteCapture::line(start, u""_s, british, berlin), u"- [14:05] "_s);
}

TEST_F(CallNoteTemplateTest, InsertingUnderAHeading) {
    const QString line = u"- [14:05] x"_s;
    // A section runs to the next heading, even a deeper one. The line goes after its last
    // non-blank line, or replaces that line when it is an empty bullet. If no heading matches
    // exactly, the line is appended at the end of the body: trailing blank lines go, no final
    // break is added, and an empty bullet stays. CR LF bodies get CR LF around the new line.
    const struct {
        const char* what;
        const char* body;
        const char* heading;
        const char* result;
    } cases[] = {
        {"empty bullet replaced", "# T\n\n## Notes\n- \n\n## Next\n- \n", "Notes",
         "# T\n\n## Notes\n- [14:05] x\n\n## Next\n- \n"},
        {"after the last capture", "## Notes\n- [14:00] a\n\n## Next\n", "Notes", "## Notes\n- [14:00] a\n- [14:05] x\n\n## Next\n"},
        {"before blank lines", "## Notes\ntext\n\n\n", "Notes", "## Notes\ntext\n- [14:05] x\n\n\n"},
        {"before a sub-heading", "## Notes\na\n### Sub\nb\n", "Notes", "## Notes\na\n- [14:05] x\n### Sub\nb\n"},
        {"level three matches", "### Notes\n- \n", "Notes", "### Notes\n- [14:05] x\n"},
        {"indented empty bullet", "## Notes\n  -  \n", "Notes", "## Notes\n- [14:05] x\n"},
        {"heading alone, no line feed", "## Notes", "Notes", "## Notes\n- [14:05] x"},
        {"only blank lines", "## Notes\n\n  \n## B\n", "Notes", "## Notes\n- [14:05] x\n\n  \n## B\n"},
        {"no space after the marks", "##Notes\n- \n", "Notes", "##Notes\n- \n- [14:05] x"},
        {"indented heading", "  ## Notes\n- \n\n\n", "Notes", "  ## Notes\n- \n- [14:05] x"},
        {"no heading", "text\n\n\n", "Notes", "text\n- [14:05] x"},
        {"empty body", "", "Notes", "- [14:05] x"},
        {"case matters", "## notes\n- \n", "Notes", "## notes\n- \n- [14:05] x"},
        {"last line without a break", "## Notes\n- [14:00] a", "Notes", "## Notes\n- [14:00] a\n- [14:05] x"},
        {"CR LF keeps its breaks", "## Notes\r\n- [14:00] a\r\n## Next\r\n", "Notes",
         "## Notes\r\n- [14:00] a\r\n- [14:05] x\r\n## Next\r\n"},
        {"CR LF empty bullet", "## Notes\r\n- \r\n", "Notes", "## Notes\r\n- [14:05] x\r\n"},
    };
    for (const auto& c : cases) {
        const auto inserted = CallNoteCapture::insert(line, QString::fromUtf8(c.body), QString::fromUtf8(c.heading));
        const QString expected = QString::fromUtf8(c.result);
        EXPECT_EQ(inserted.body, expected) << c.what;
        // The caret ends the inserted line.
        EXPECT_EQ(inserted.body.mid(inserted.caret - line.size(), line.size()), line) << c.what;
    }

    // Captures into the rendered meeting template follow each other under Notes.
    const QString rendered = CallTemplateContext(u"Sync"_s, start, std::nullopt, british, berlin)
                                 .render(CallNoteTemplate::make(TemplateKind::meeting, QString()));
    // The first capture takes the place of the empty bullet under Notes; each later one needs the
    // body returned by the call before it to land below its predecessor.
    auto first = CallNoteCapture::insert(u"- [1] a"_s, rendered, u"Notes"_s);
    auto second = CallNoteCapture::insert(u"- [2] b"_s, first.body, u"Notes"_s);
    auto third = CallNoteCapture::insert(u"- [3] c"_s, second.body, u"Notes"_s);
    EXPECT_TRUE(third.body.contains(u"## Notes\n- [1] a\n- [2] b\n- [3] c\n\n## Action items\n- [ ] \n"_s))
        << third.body.toStdString();
    // The caret is an index into the whole body, and "- [1] a" is 7 characters long.
    EXPECT_EQ(first.caret, first.body.indexOf(u"- [1] a"_s) + 7);
}

}  // namespace
}  // namespace orbly
