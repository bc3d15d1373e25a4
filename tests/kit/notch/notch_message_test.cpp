/*
 * Pins how outside text becomes notch messages, commands and tabs. Free text passes through
 * oneLine, which flattens, trims and cuts it; NotchMessage::make builds on the same rules and
 * gives no message when the title ends up blank, while a poor subtitle, symbol or duration is
 * dropped, replaced or clamped. The remaining tests cover command equality, the feature part of a
 * command id, and the lenient URL names of tabs against their strict raw values.
 */
#include "kit/notch/notch_message.h"

#include "kit/notch/notch_command.h"
#include "kit/notch/notch_text.h"
#include "kit/notch/notch_url.h"
#include "tests/kit/notch/notch_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

QString repeated(const QString& piece, int count) {
    QString out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

TEST(OneLine, JoinsLinesTrimsAndCutsInCharacters) {
    EXPECT_EQ(oneLine(u"Build\nfinished", 80), u"Build finished");
    // Each break character is replaced on its own, so a CR LF pair leaves two spaces.
    EXPECT_EQ(oneLine(u"a\r\nb", 10), u"a  b");
    EXPECT_EQ(oneLine(u"a\u2028b\u0085c", 10), u"a b c");
    EXPECT_EQ(oneLine(u" \t\n x \u00A0\u3000", 10), u"x");
    EXPECT_EQ(oneLine(u"a   b", 10), u"a   b");  // runs of spaces stay
    // Control characters have no visible form: each becomes a space like a line break.
    EXPECT_EQ(oneLine(u"\aDone\x1b[0m\tnow\x7f", 80), u"Done [0m now");
    EXPECT_EQ(oneLine(u"abcdef", 6), u"abcdef");
    // The ellipsis counts towards the limit: with 6 allowed, five characters stay and the sixth is
    // the ellipsis. So a limit of 1 leaves the ellipsis alone, and 0 leaves nothing.
    EXPECT_EQ(oneLine(u"abcdefg", 6), u"abcde…");
    EXPECT_EQ(oneLine(u"abcd efg", 6), u"abcd …");  // a space before the cut stays
    EXPECT_EQ(oneLine(u"abc", 1), u"…");
    EXPECT_EQ(oneLine(u"abc", 0), u"");
    // Characters, not code units: flags and accents built from several code points.
    const QString flags = repeated(QStringLiteral("\U0001F1E9\U0001F1EA"), 5);
    // One flag is two code points and four UTF-16 units, so five flags are 20 units but fit a
    // limit of 5. Counting units would cut a flag in half.
    EXPECT_EQ(oneLine(flags, 5), flags);
    EXPECT_EQ(oneLine(flags, 3), repeated(QStringLiteral("\U0001F1E9\U0001F1EA"), 2) + QStringLiteral("…"));
    EXPECT_EQ(oneLine(u"e\u0301e\u0301e\u0301", 2), u"e\u0301…");
}

TEST(NotchMessage, TitleIsOneLineOfAtMostEightyCharacters) {
    // Blankness is judged after line breaks have become spaces and the ends are trimmed, so a
    // title made of breaks and tabs gives no message at all.
    EXPECT_FALSE(NotchMessage::make(u" \n\t \r\n"));
    EXPECT_FALSE(NotchMessage::make(u""));
    EXPECT_EQ(NotchMessage::make(u"Build\nfinished")->title(), u"Build finished");
    const QString eighty = repeated(QStringLiteral("x"), 80);
    EXPECT_EQ(NotchMessage::make(eighty)->title(), eighty);
    const QString hundred = repeated(QStringLiteral("y"), 100);
    EXPECT_EQ(NotchMessage::make(hundred)->title(), repeated(QStringLiteral("y"), 79) + QStringLiteral("…"));
}

TEST(NotchMessage, SubtitleIsAbsentWhenBlankAndCutAtOneHundredTwenty) {
    EXPECT_EQ(NotchMessage::make(u"T")->subtitle(), std::nullopt);
    EXPECT_EQ(NotchMessage::make(u"T", u"  ")->subtitle(), std::nullopt);
    EXPECT_EQ(NotchMessage::make(u"T", u"Sub\ntitle")->subtitle(), u"Sub title");
    // One character over the limit, the shortest text that gets cut: 119 characters and the
    // ellipsis make 120. Unlike a blank title, a blank subtitle leaves the message valid.
    const QString long121 = repeated(QStringLiteral("s"), 121);
    EXPECT_EQ(NotchMessage::make(u"T", QStringView(long121))->subtitle(),
              repeated(QStringLiteral("s"), 119) + QStringLiteral("…"));
}

TEST(NotchMessage, SymbolFallsBackToBell) {
    const QString sixtyFive = repeated(QStringLiteral("a"), 65);
    const QString sixtyFour = repeated(QStringLiteral("a"), 64);
    // A name is trimmed first, then accepted whole or replaced whole: 65 characters give the bell,
    // not a cut name. Letters, digits and dots pass, including accented letters built from a
    // combining mark; inner spaces, underscores, hyphens and angle brackets do not.
    const struct {
        std::optional<QString> given;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("bell.fill")},
        {QStringLiteral(" star.fill "), QStringLiteral("star.fill")},
        {QStringLiteral("star fill"), QStringLiteral("bell.fill")},
        {QStringLiteral("arrow_up"), QStringLiteral("bell.fill")},
        {QStringLiteral("arrow-up"), QStringLiteral("bell.fill")},
        {QStringLiteral(""), QStringLiteral("bell.fill")},
        {QStringLiteral("\n"), QStringLiteral("bell.fill")},
        {sixtyFive, QStringLiteral("bell.fill")},
        {sixtyFour, sixtyFour},
        {QStringLiteral("café.2"), QStringLiteral("café.2")},
        {QStringLiteral("cafe\u0301"), QStringLiteral("cafe\u0301")},
        {QStringLiteral("x<b>"), QStringLiteral("bell.fill")},
    };
    for (const auto& c : cases) {
        // The view borrows the string held in the case table, which outlives the call. It stays
        // empty for the absent case, so absent and blank names are tested separately.
        std::optional<QStringView> symbol;
        if (c.given) {
            symbol = *c.given;
        }
        EXPECT_EQ(NotchMessage::make(u"T", std::nullopt, symbol)->symbol(), c.expected)
            << (c.given ? c.given->toStdString() : "absent");
    }
}

TEST(NotchMessage, SecondsAreHeldBetweenOneAndThirty) {
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are clamped to 1 to 30 and keep their fraction. Infinities and NaN are treated
    // like a missing value and give 4, so positive infinity does not become 30.
    const struct {
        std::optional<double> given;
        double expected;
    } cases[] = {{std::nullopt, 4}, {0.2, 1}, {0, 1},     {-5, 1},    {100, 30},
                 {12.5, 12.5},      {inf, 4}, {-inf, 4},  {std::nan(""), 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(NotchMessage::make(u"T", std::nullopt, std::nullopt, c.given)->seconds(),
                  c.expected);
    }
}

TEST(NotchMessage, EqualityIsFieldByField) {
    // Equality sees the cleaned fields, so a padded title or a trailing line break makes no
    // difference.
    EXPECT_EQ(NotchMessage::make(u"A", u"b", u"star", 3), NotchMessage::make(u" A ", u"b\n", u"star", 3));
    EXPECT_NE(NotchMessage::make(u"A", u"b", u"star", 3), NotchMessage::make(u"A", u"b", u"star", 4));
    EXPECT_NE(NotchMessage::make(u"A", u"b"), NotchMessage::make(u"A"));
}

TEST(NotchCommand, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(NotchCommand::startTimer(300, QStringLiteral("Tea")),
              NotchCommand::startTimer(300.0, QStringLiteral("Tea")));
    // An absent payload is distinct from an empty or default one. In the same way, startFocus
    // without minutes does not equal startFocus with the default minutes, so the choice of default
    // stays visible to whoever handles the command.
    EXPECT_NE(NotchCommand::startTimer(300), NotchCommand::startTimer(300, QStringLiteral("")));
    EXPECT_NE(NotchCommand::openPanel(), NotchCommand::openPanel(NotchTab::home));
    EXPECT_NE(NotchCommand::togglePanel(), NotchCommand::closePanel());
    EXPECT_EQ(NotchCommand::startFocus(), NotchCommand::startFocus());
    EXPECT_NE(NotchCommand::startFocus(), NotchCommand::startFocus(NotchCommand::defaultFocusMinutes));
    // The payload text is identical; only the kind of command tells these two apart.
    EXPECT_NE(NotchCommand::newNote(QStringLiteral("a")), NotchCommand::searchClipboard(QStringLiteral("a")));
}

TEST(FeatureCommandID, FeatureIDIsTheFirstNonEmptyPiece) {
    EXPECT_EQ(FeatureCommandID::featureID(FeatureCommandID::dictationToggle), u"dictation");
    EXPECT_EQ(FeatureCommandID::featureID(FeatureCommandID::callNotesShow), u"callnotes");
    EXPECT_EQ(FeatureCommandID::featureID(u"callnotes"), u"callnotes");
    EXPECT_EQ(FeatureCommandID::featureID(u"a.b.c"), u"a");
    EXPECT_EQ(FeatureCommandID::featureID(u".x"), u"x");
    // With no non-empty piece to return, the id comes back unchanged.
    EXPECT_EQ(FeatureCommandID::featureID(u"..."), u"...");
    EXPECT_EQ(FeatureCommandID::featureID(u""), u"");
}

TEST(NotchTabURLNames, NamesMapToTabs) {
    // Lookup ignores case and trims spaces and tabs at the ends, but a space inside a name makes
    // it unknown.
    EXPECT_EQ(notchTabFromURLName(u" Clip"), NotchTab::clipboard);
    EXPECT_EQ(notchTabFromURLName(u"NOTES"), NotchTab::scratchpad);
    EXPECT_EQ(notchTabFromURLName(u"now-playing"), NotchTab::home);
    EXPECT_EQ(notchTabFromURLName(u"timer"), NotchTab::timers);
    EXPECT_EQ(notchTabFromURLName(u"agenda\t"), NotchTab::calendar);
    EXPECT_EQ(notchTabFromURLName(u""), std::nullopt);
    EXPECT_EQ(notchTabFromURLName(u"tab"), std::nullopt);
    EXPECT_EQ(notchTabFromURLName(u"clip board"), std::nullopt);
    // Line breaks are not trimmed from a name.
    EXPECT_EQ(notchTabFromURLName(u"clip\n"), std::nullopt);

    // Every tab is found by each of its own names, and by its raw value.
    for (const NotchTab tab : kAllNotchTabs) {
        EXPECT_TRUE(notchTabURLNames(tab).contains(toString(tab)));
        for (const QString& name : notchTabURLNames(tab)) {
            // This round trip also proves that no name belongs to two tabs: a shared name would
            // resolve to one of them and fail for the other.
            EXPECT_EQ(notchTabFromURLName(name), tab) << name.toStdString();
        }
    }
}

TEST(NotchTab, RawValuesAreExact) {
    EXPECT_EQ(toString(NotchTab::scratchpad), u"scratchpad");
    EXPECT_EQ(notchTabFromString(u"calendar"), NotchTab::calendar);
    // Raw values get neither the case folding nor the trimming that URL names do.
    EXPECT_EQ(notchTabFromString(u"Calendar"), std::nullopt);
    EXPECT_EQ(notchTabFromString(u" home"), std::nullopt);
}

}  // namespace
}  // namespace orbly
