/*
 * Checks how note text is split into styled spans and how it is stripped to plain text for a
 * script. Spans are given as positions in the whole text, line by line, and a heading or bold span
 * comes before the markers inside it. The heading helpers look at one line only. Script text is
 * taken from the built-in templates and from a sample that mixes the supported marks.
 */
#include "kit/calls/call_note_markdown.h"
#include "kit/calls/call_note_template.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using namespace CallNoteMarkdown;
using Case = Kind::Case;

// Location and length count QString units from the start of the whole text, not of the line.
Span span(Kind kind, qsizetype location, qsizetype length) {
    return {kind, {location, length}};
}
const Kind bullet = Kind::of(Case::bullet);
const Kind timestamp = Kind::of(Case::timestamp);
const Kind marker = Kind::of(Case::headingMarker);
const Kind bold = Kind::of(Case::bold);
const Kind boldMarker = Kind::of(Case::boldMarker);

TEST(CallNoteMarkdown, HeadingLevels) {
    const struct {
        const char* line;
        std::optional<int> level;
    } cases[] = {{"## Plan", 2}, {"###", 3}, {"####### x", std::nullopt}, {"#x", std::nullopt}, {" # x", std::nullopt},
                 {"", std::nullopt}, {"######", 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(headingLevel(QString::fromUtf8(c.line)), c.level) << c.line;
    }
    // The title is trimmed at both ends, but at least one space must separate it from the hashes.
    EXPECT_EQ(headingTitle(u"##   Notes \t"_s), u"Notes"_s);
    EXPECT_EQ(headingTitle(u"##Notes"_s), std::nullopt);
}

TEST(CallNoteMarkdown, SpansOfOneLine) {
    const struct {
        const char* line;
        QList<Span> spans;
    } cases[] = {
        {"### Notes", {span(Kind::heading(3), 0, 9), span(marker, 0, 4)}},
        {"##", {span(Kind::heading(2), 0, 2), span(marker, 0, 2)}},
        {"- [14:05] x", {span(bullet, 0, 2), span(timestamp, 2, 7)}},
        {"- [ ] ", {span(bullet, 0, 2)}},
        {"- [x] done", {span(bullet, 0, 2)}},
        {"- [1234567890:] long", {span(bullet, 0, 2)}},
        {"- [a:1] letter first", {span(bullet, 0, 2)}},
        {"- [٣:05] Arabic-Indic digit", {span(bullet, 0, 2), span(timestamp, 2, 6)}},
        {"12. x", {span(bullet, 0, 4)}},
        {"12) x", {span(bullet, 0, 4)}},
        {"12.x", {}},
        {"  - x", {span(bullet, 2, 2)}},
        {"\t* [9:30] y", {span(bullet, 1, 2), span(timestamp, 3, 6)}},
        {"-x", {}},
        {"a **b** c **d**",
         {span(bold, 2, 5), span(boldMarker, 2, 2), span(boldMarker, 5, 2), span(bold, 10, 5), span(boldMarker, 10, 2),
          span(boldMarker, 13, 2)}},
        {"**** x **y**", {}},
        {"# **Big**", {span(Kind::heading(1), 0, 9), span(marker, 0, 2), span(bold, 2, 7), span(boldMarker, 2, 2),
                       span(boldMarker, 7, 2)}},
    };
    // Bold spans include their asterisks: in "a **b** c **d**" the first covers 5 units from 2,
    // with markers at 2 and 5. Timestamps include the brackets and follow a bullet, so [14:05] is
    // 7 units from 2. Checkboxes and unfinished times are not timestamps.
    for (const auto& c : cases) {
        EXPECT_EQ(spans(QString::fromUtf8(c.line)), c.spans) << c.line;
    }
}

TEST(CallNoteMarkdown, SpansAcrossLines) {
    // CR and LF belong to no span; the second line starts after the first's break.
    const QString text = u"## A\r\n- [9:05] b\r\n\r\n"_s;
    // "## A" takes units 0 to 3 and its break 4 and 5, so the next bullet sits at 6 and the
    // timestamp at 8.
    const QList<Span> expected{span(Kind::heading(2), 0, 4), span(marker, 0, 3), span(bullet, 6, 2),
                               span(timestamp, 8, 6)};
    EXPECT_EQ(spans(text), expected);
    // U+2028 also ends a line, but unlike CR and LF it is counted in the heading, which is why
    // that span is 4 long.
    EXPECT_EQ(spans(u"# A\u2028- b"_s), (QList<Span>{span(Kind::heading(1), 0, 4), span(marker, 0, 2),
                                                        span(bullet, 4, 2)}));
}

TEST(CallNoteMarkdown, ScriptText) {
    // The expected headings are English, so the bundle is set before any template is made.
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    // Placeholders such as {title} pass through unfilled.
    EXPECT_EQ(scriptText(CallNoteTemplate::make(CallNoteTemplate::Kind::meeting, QString()).body),
              u"{title}\n{date} \u00b7 {time}{app}\n\nAgenda\n\nNotes\n\nAction items\n\nQuestions\n\nFollow-ups"_s);
    EXPECT_EQ(scriptText(CallNoteTemplate::make(CallNoteTemplate::Kind::blank, QString()).body),
              u"{title}\n{date} \u00b7 {time}{app}\n\nNotes"_s);
    // Bullets, checkboxes, hashes and asterisks go, while list numbers and timestamps stay. Runs
    // of blank lines shrink to one, and empty bullets at the end leave nothing behind.
    EXPECT_EQ(scriptText(u"\n\n  # Title  \r\n\r\n\r\n- [x] done\n- [ ] open\n* **Bold** point\n+ plus\n"
                         "1. first [14:05]\n-\n- \n\n\n"_s),
              u"Title\n\ndone\nopen\nBold point\nplus\n1. first [14:05]"_s);
}

}  // namespace
}  // namespace orbly
