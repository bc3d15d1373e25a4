#include "kit/extras/snippet_expander.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

using SnippetExpander::Context;

const QLocale kAmerican(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Monday, 5 January 2026, 14:07:09 UTC.
Context january5(std::optional<QString> clipboard = std::nullopt) {
    return Context{QDateTime(QDate(2026, 1, 5), QTime(14, 7, 9), QTimeZone::utc()), std::move(clipboard), kAmerican,
                   QTimeZone::utc()};
}

TEST(SnippetExpander, EscapesAndUnresolvedBracesStayAsWritten) {
    const QString fortyOne = QString(41, u'y');
    const QString fortyEight = QString(48, u'x');
    const struct {
        QString body;
        QString result;
    } cases[] = {
        {u"{{date}}"_s, u"{date}"_s},
        {u"a}}b"_s, u"a}b"_s},
        {u"{{{date}"_s, u"{Jan 5, 2026"_s},
        {u"a}b}"_s, u"a}b}"_s},
        {u"{nothing}"_s, u"{nothing}"_s},
        {u"{}"_s, u"{}"_s},
        {u"{ date }"_s, u"{ date }"_s},
        {u"{date:}"_s, u"{date:}"_s},
        {u"{date:   }"_s, u"{date:   }"_s},
        {u"{date:\t}"_s, u"{date:\t}"_s},
        {u"{date:"_s + fortyOne + u"}"_s, u"{date:"_s + fortyOne + u"}"_s},
        {u"{"_s + fortyEight + u"}"_s, u"{"_s + fortyEight + u"}"_s},
        {u"{"_s + fortyEight + u"x}"_s, u"{"_s + fortyEight + u"x}"_s},
        {u"{date"_s, u"{date"_s},
        // An unresolved brace is copied and scanning goes on right after it.
        {u"{a{date}"_s, u"{aJan 5, 2026"_s},
        // A brace carrying a combining mark is another character.
        {u"{\u0301date}"_s, u"{\u0301date}"_s},
        {u"{date}\u0301"_s, u"{date}\u0301"_s},
        // A format letter ICU does not know leaves the placeholder alone.
        {u"{date:hello}"_s, u"{date:hello}"_s},
        {u""_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnippetExpander::expand(c.body, january5()), c.result) << c.body.toStdString();
    }
}

TEST(SnippetExpander, DatesInTheContextsLocaleAndZone) {
    const QString fortyCharacterFormat = u"yyyy"_s + QString(36, u' ');
    const struct {
        QString body;
        QString result;
    } cases[] = {
        {u"{date}"_s, u"Jan 5, 2026"_s},
        {u"{DATE}"_s, u"Jan 5, 2026"_s},
        {u"{Time}"_s, u"2:07\u202FPM"_s},
        {u"{datetime}"_s, u"Jan 5, 2026, 2:07\u202FPM"_s},
        {u"{isodate}"_s, u"2026-01-05"_s},
        {u"{weekday}"_s, u"Monday"_s},
        {u"{date:yyyy}"_s, u"2026"_s},
        {u"{DATE:yyyy}"_s, u"2026"_s},
        // The format keeps its case and its spaces.
        {u"{date: d MMMM, HH:mm }"_s, u" 5 January, 14:07 "_s},
        {u"{date:mm}"_s, u"07"_s},
        {u"{date:MM}"_s, u"01"_s},
        {u"{date:"_s + fortyCharacterFormat + u"}"_s, u"2026"_s + QString(36, u' ')},
        {u"Due {date}, {weekday}."_s, u"Due Jan 5, 2026, Monday."_s},
        // Each placeholder by its own name and format, also when several share a body.
        {u"{date:MM}/{DATE:mm}/{Date}/{date}"_s, u"01/07/Jan 5, 2026/Jan 5, 2026"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnippetExpander::expand(c.body, january5()), c.result) << c.body.toStdString();
    }
}

TEST(SnippetExpander, TheZoneDecidesTheDay) {
    // 23:30 UTC on 31 December 2025 is already Thursday, 1 January, in Berlin.
    Context context{QDateTime(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc()), std::nullopt, kGerman,
                    QTimeZone("Europe/Berlin")};
    EXPECT_EQ(SnippetExpander::expand(u"{isodate} {weekday} {date} {time}", context),
              u"2026-01-01 Donnerstag 01.01.2026 00:30");
    context.timeZone = QTimeZone::utc();
    EXPECT_EQ(SnippetExpander::expand(u"{isodate} {weekday}", context), u"2025-12-31 Mittwoch");
    // A zone known only by its offset.
    context.timeZone = QTimeZone(5 * 3600 + 1800);
    EXPECT_EQ(SnippetExpander::expand(u"{date:yyyy-MM-dd HH:mm xxx}", context), u"2026-01-01 05:00 +05:30");
    // Machine dates keep ASCII digits in a locale with its own.
    context.locale = QLocale(QLocale::Arabic, QLocale::Egypt);
    EXPECT_EQ(SnippetExpander::expand(u"{isodate}", context), u"2026-01-01");
}

TEST(SnippetExpander, ClipboardIsInsertedOnceAndCut) {
    EXPECT_EQ(SnippetExpander::expand(u"> {clipboard}", january5()), u"> ");
    EXPECT_EQ(SnippetExpander::expand(u"> {CLIPBOARD}", january5(u"hi"_s)), u"> hi");
    // Inserted text is not scanned again.
    EXPECT_EQ(SnippetExpander::expand(u"{clipboard}", january5(u"{date} {{x}}"_s)), u"{date} {{x}}");
    // 25,000 characters, each an accented letter of two code points: the first 20,000.
    const QString decomposed = u"e\u0301"_s.repeated(25000);
    EXPECT_EQ(SnippetExpander::expand(u"{clipboard}!", january5(decomposed)), u"e\u0301"_s.repeated(20000) + u"!"_s);
}

TEST(SnippetExpander, UsesClipboardIsAPlainCaselessSearch) {
    const struct {
        QString body;
        bool uses;
    } cases[] = {
        {u"{clipboard}"_s, true},
        {u"{CLIPBOARD}"_s, true},
        {u"{{clipboard}}"_s, true},
        {u"a {ClipBoard} b"_s, true},
        {u"{clip board}"_s, false},
        {u"clipboard"_s, false},
        {u"{clipboard"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnippetExpander::usesClipboard(c.body), c.uses) << c.body.toStdString();
    }
}

}  // namespace
}  // namespace orbly
