/*
 * Checks how orbly links become notch commands. A large table sends each link through
 * NotchURL::parse and compares the whole result, where nullopt means the link is refused. Separate
 * tests then cover what a table shows badly: long texts that must be cut by characters, and the
 * helpers timerSeconds and number called directly. Expected values come from the NotchCommand
 * factories, so both sides of a comparison are built from the same types.
 */
#include "kit/notch/notch_url.h"

#include "tests/kit/notch/notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Builds the expected command for a message link. The result of NotchMessage::make is dereferenced
// without a check, so pass only a title it accepts; a blank one belongs in the table as nullopt.
// Seconds must be given as the final value, such as 4 for a link that names none.
std::optional<NotchCommand> message(QStringView title, std::optional<QStringView> subtitle,
                                    std::optional<QStringView> symbol, std::optional<double> seconds) {
    return NotchCommand::showMessage(*NotchMessage::make(title, subtitle, symbol, seconds));
}

// Argument expected in each feature command that comes from a link.
const QString kURL = QStringLiteral("url");

// Each row is independent, so a new link form needs only a new row. Rows for refused links matter
// as much as the others: they pin that a bad value gives nullopt and not a command with a guessed
// value.
TEST(NotchURL, CommandTable) {
    // Limits are tested on the raw number, before rounding. A timer of 0.6 seconds is refused
    // although it would round to 1, and 86400.4 is refused although it would round to 86400, while
    // 1.5 is in range and becomes 2. Focus works alike: 24.5 minutes gives 25, but 0.5 gives
    // nothing. Messages are more forgiving: 60 seconds is lowered to 30, and an unreadable number
    // falls back to 4. Key names ignore case, and of two equal keys the first wins, so MIN=2&min=9
    // gives 120 seconds.
    const struct {
        const char* url;
        std::optional<NotchCommand> command;
    } cases[] = {
        // Open and the plain commands.
        {"orbly://open", NotchCommand::openPanel()},
        {"orbly://open/clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly:open/clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly:///open/clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"ORBLY://Open/Notes", NotchCommand::openPanel(NotchTab::scratchpad)},
        {"orbly://open/clip/more", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly://open//timer", NotchCommand::openPanel(NotchTab::timers)},
        {"orbly://open/now%2Dplaying", NotchCommand::openPanel(NotchTab::home)},
        {"orbly://open/tab", std::nullopt},
        {"orbly:///palette", NotchCommand::openPalette()},
        {"orbly://toggle", NotchCommand::togglePanel()},
        {"orbly://close?x=1", NotchCommand::closePanel()},
        {"orbly://", std::nullopt},
        {"orbly:", std::nullopt},
        {"https://open", std::nullopt},
        {"open/clipboard", std::nullopt},
        {"orbly://clear", std::nullopt},
        // The host is percent-decoded and lower-cased, then compared exactly: no IDNA
        // mapping of fullwidth letters, soft hyphens or zero-width spaces.
        {"orbly://OPEN", NotchCommand::openPanel()},
        {"orbly://%6Fpen/Clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly://user@open:8080/clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly://open:/clipboard", NotchCommand::openPanel(NotchTab::clipboard)},
        {"orbly://open:http/clipboard", std::nullopt},
        {"orbly://\xEF\xBD\x8F\xEF\xBD\x90\xEF\xBD\x85\xEF\xBD\x8E", std::nullopt},  // fullwidth "open"
        {"orbly://%EF%BD%8F%EF%BD%90%EF%BD%85%EF%BD%8E", std::nullopt},
        {"orbly://\xEF\xBC\xB0\xEF\xBC\xA5\xEF\xBC\xA5\xEF\xBC\xAB?title=Hi", std::nullopt},  // fullwidth "PEEK"
        {"orbly://pal\xC2\xAD" "ette", std::nullopt},
        {"orbly://pal%C2%ADette", std::nullopt},
        {"orbly://toggle\xE2\x80\x8B", std::nullopt},
        {"orbly://toggle%E2%80%8B", std::nullopt},
        {"orbly://clo%20se", std::nullopt},
        // Texts from a link never carry a control character.
        {"orbly://timer?min=1&label=%07Tea%1B%00time", NotchCommand::startTimer(60, QStringLiteral("Tea  time"))},
        {"orbly://timer?min=1&label=%07%09%7F", NotchCommand::startTimer(60)},
        {"orbly://peek?title=%07%0D%0A%1B", std::nullopt},
        // Timers.
        {"orbly://timer?minutes=5&label=Tea", NotchCommand::startTimer(300, QStringLiteral("Tea"))},
        {"orbly://timer?min=1.5", NotchCommand::startTimer(90)},
        {"orbly://timer?min=2&minutes=9", NotchCommand::startTimer(120)},
        {"orbly://timer?MIN=2&min=9", NotchCommand::startTimer(120)},
        {"orbly://timer?minutes=abc&seconds=30", std::nullopt},
        {"orbly://timer?seconds=0.6", std::nullopt},
        {"orbly://timer?seconds=1.5", NotchCommand::startTimer(2)},
        {"orbly://timer?sec=1.5&seconds=9", NotchCommand::startTimer(2)},
        {"orbly://timer?seconds=86400", NotchCommand::startTimer(86400)},
        {"orbly://timer?seconds=86400.4", std::nullopt},
        {"orbly://timer?seconds=inf", std::nullopt},
        {"orbly://timer?seconds=nan", std::nullopt},
        {"orbly://timer?seconds=0x1e", NotchCommand::startTimer(30)},
        {"orbly://timer?seconds=%2030", std::nullopt},  // leading space is no number
        {"orbly://timer?seconds=30%00", std::nullopt},
        {"orbly://timer?minutes=1e300", std::nullopt},
        {"orbly://timer?minutes=-1e300", std::nullopt},
        {"orbly://timer?minutes=1440", NotchCommand::startTimer(86400)},
        {"orbly://timer?minutes=", std::nullopt},
        {"orbly://timer?duration=1h%2030", NotchCommand::startTimer(5400)},
        {"orbly://timer?duration=soon", std::nullopt},
        {"orbly://timer", std::nullopt},
        {"orbly://timer?label=Tea", std::nullopt},
        {"orbly://timer?seconds=60&label=%20%20", NotchCommand::startTimer(60)},
        {"orbly://timer?seconds=60&label=a%0Ab", NotchCommand::startTimer(60, QStringLiteral("a b"))},
        // Focus.
        {"orbly://focus", NotchCommand::startFocus()},
        {"orbly://focus?minutes=24.5", NotchCommand::startFocus(25)},
        {"orbly://focus?minutes=1440", NotchCommand::startFocus(1440)},
        {"orbly://focus?min=1", NotchCommand::startFocus(1)},
        {"orbly://focus?minutes=1441", std::nullopt},
        {"orbly://focus?min=0.5", std::nullopt},
        {"orbly://focus?minutes=soon", std::nullopt},
        {"orbly://focus?minutes=1e99", std::nullopt},
        // Messages.
        {"orbly://peek?title=Hello", message(u"Hello", std::nullopt, std::nullopt, 4)},
        {"orbly://message?title=Hi&seconds=later", message(u"Hi", std::nullopt, std::nullopt, 4)},
        {"orbly://message?title=Hi&seconds=later&sec=9", message(u"Hi", std::nullopt, std::nullopt, 4)},
        {"orbly://peek?title=Hi&sec=60", message(u"Hi", std::nullopt, std::nullopt, 30)},
        {"orbly://peek?title=Hi&subtitle=There&symbol=star.fill&seconds=2",
         message(u"Hi", u"There", u"star.fill", 2)},
        {"orbly://peek?title=Hi&symbol=a%20b", message(u"Hi", std::nullopt, std::nullopt, 4)},
        {"orbly://peek", std::nullopt},
        {"orbly://peek?title=%20%0A", std::nullopt},
        {"orbly://peek?Title=A&title=B", message(u"A", std::nullopt, std::nullopt, 4)},
        {"orbly://peek?title=a+b", message(u"a+b", std::nullopt, std::nullopt, 4)},
        {"orbly://peek?title=a%2Bb%26c%3Dd", message(u"a+b&c=d", std::nullopt, std::nullopt, 4)},
        {"orbly://peek?title=Gr%C3%BC%C3%9Fe", message(u"Grüße", std::nullopt, std::nullopt, 4)},
        // Text typed on a command line is read leniently.
        {"orbly://peek?title=Hello World", message(u"Hello World", std::nullopt, std::nullopt, 4)},
        {"orbly://peek?title=Grüße", message(u"Grüße", std::nullopt, std::nullopt, 4)},
        // Notes.
        {"orbly://note", NotchCommand::newNote()},
        {"orbly://note?text=", NotchCommand::newNote()},
        {"orbly://note?text=%20", NotchCommand::newNote(QStringLiteral(" "))},
        {"orbly://note?text=Buy%20Milk%0A", NotchCommand::newNote(QStringLiteral("Buy Milk\n"))},
        // Features.
        {"orbly://dictation", NotchCommand::runExtension(FeatureCommandID::dictationToggle, kURL)},
        {"orbly://Dictate", NotchCommand::runExtension(FeatureCommandID::dictationToggle, kURL)},
        {"orbly://about", NotchCommand::runExtension(FeatureCommandID::aboutShow, kURL)},
        {"orbly://Help", NotchCommand::runExtension(FeatureCommandID::helpShow, kURL)},
        {"orbly://welcome", NotchCommand::runExtension(FeatureCommandID::welcomeShow, kURL)},
        {"orbly://CallNotes", NotchCommand::runExtension(FeatureCommandID::callNotesShow, kURL)},
        {"orbly://call-notes", NotchCommand::runExtension(FeatureCommandID::callNotesShow, kURL)},
    };
    // The loop goes on after a mismatch, since EXPECT_EQ does not end the test, so one run reports
    // every failing row.
    for (const auto& c : cases) {
        // The links hold raw UTF-8 bytes, hence fromUtf8. The link is added to the failure text
        // because the two commands alone would not show which row failed.
        EXPECT_EQ(NotchURL::parse(QString::fromUtf8(c.url)), c.command) << c.url;
    }
}

// The limit of forty includes the ellipsis: fifty letters become 39 letters plus one "…".
TEST(NotchURL, TimerLabelIsCutToFortyCharacters) {
    const QString label(50, u'L');
    // Plain ASCII letters need no percent-encoding, so the label can be appended as it is.
    const auto command = NotchURL::parse(QStringLiteral("orbly://timer?min=5&label=") + label);
    ASSERT_TRUE(command);
    // Relies on the command being a StartTimer; the assertion above only proves that the link was
    // accepted.
    EXPECT_EQ(command->as<NotchCommand::StartTimer>()->label, QString(39, u'L') + QStringLiteral("…"));
}

// A note is cut by user-perceived characters, not by UTF-16 code units, and without an ellipsis.
// Both halves of the test use characters made of several code units, so a limit that counted units
// would fail.
TEST(NotchURL, NoteTextIsCutToOneHundredThousandCharacters) {
    // "é" written as e + combining accent: two code units, one character.
    const QString accented = QStringLiteral("e\u0301");
    // One character over the limit: 100001 pairs, or 200002 code units.
    QString text;
    for (int i = 0; i < 100001; ++i) {
        text += accented;
    }
    // The encoded form is pure ASCII, so fromLatin1 loses nothing, and the accent reaches the
    // parser as percent-encoded UTF-8.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const auto command = NotchURL::parse(QStringLiteral("orbly://note?text=") + encoded);
    ASSERT_TRUE(command);
    const auto& note = command->as<NotchCommand::NewNote>()->text;
    ASSERT_TRUE(note);
    // 100000 characters of two code units each. Exactly one pair was dropped.
    EXPECT_EQ(note->size(), 200000);
    // The cut falls between characters; an "e" stripped of its accent would fail here.
    EXPECT_TRUE(note->endsWith(accented));

    // Long in code units but not in characters: kept whole.
    QString flags;
    // A flag is two code points of two code units each, so 60000 flags make 240000 units and
    // 120000 code points. Both exceed 100000, yet the 60000 characters do not.
    for (int i = 0; i < 60000; ++i) {
        flags += QStringLiteral("\U0001F1E9\U0001F1EA");
    }
    const auto kept = NotchURL::parse(QStringLiteral("orbly://note?text=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(flags)));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->as<NotchCommand::NewNote>()->text, flags);
}

// The first time key that is present decides alone, and a bad value in it does not fall through to
// the next key. The order shown is minutes, then seconds, then duration.
TEST(NotchURL, TimerSecondsReadsTheFirstKeyPresent) {
    using Map = NotchURL::QueryMap;
    // The unreadable minutes win over the good seconds, so the result is empty and not 30.
    EXPECT_EQ(NotchURL::timerSeconds(Map{{"min", "abc"}, {"seconds", "30"}}), std::nullopt);
    // 2 minutes times 60; the 30 seconds are ignored, not added.
    EXPECT_EQ(NotchURL::timerSeconds(Map{{"minutes", "2"}, {"seconds", "30"}}), 120);
    EXPECT_EQ(NotchURL::timerSeconds(Map{{"seconds", "30"}, {"duration", "5"}}), 30);
    // A duration with a colon reads as minutes and seconds: 60 + 30.
    EXPECT_EQ(NotchURL::timerSeconds(Map{{"duration", "1:30"}}), 90);
    EXPECT_EQ(NotchURL::timerSeconds(Map{{"label", "x"}}), std::nullopt);
}

// The reader takes the whole text or nothing. Spaces on either side, a decimal comma and an empty
// text are refused, so a link means the same number in each locale.
TEST(NotchURL, NumberIsTheWholeTextInTheCForm) {
    EXPECT_EQ(NotchURL::number(u"1.5"), 1.5);
    // Exponents are accepted and so is a sign: -2 times 10 is -20. Range checks are left to the
    // callers, which is why the table above has rows with negative and huge values.
    EXPECT_EQ(NotchURL::number(u"-2e1"), -20);
    EXPECT_EQ(NotchURL::number(u"1,5"), std::nullopt);
    EXPECT_EQ(NotchURL::number(u" 1"), std::nullopt);
    EXPECT_EQ(NotchURL::number(u"1 "), std::nullopt);
    EXPECT_EQ(NotchURL::number(u""), std::nullopt);
    EXPECT_EQ(NotchURL::number(u"\u0661"), std::nullopt);  // Arabic-Indic one
}

}  // namespace
}  // namespace orbly
