/*
 * Checks the texts made from a mail code card, the stored on/off and paired settings, and the plan
 * for clearing a copied code from the clipboard. The text tests run under a fixture that installs
 * a localisation table before and after each test; a test may swap in a German one to see that a
 * text is looked up and not fixed. Settings come from an in-memory store, and times are plain
 * numbers, so neither a real clipboard nor a clock is involved.
 */
#include "kit/bridge/code_clipboard_clear.h"
#include "kit/bridge/mail_code_preferences.h"
#include "kit/bridge/mail_code_text.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

namespace orbly {
namespace {

namespace samples = bridge_samples;

// English texts whatever the machine's language; a German table shows that the texts go
// through the localisation tables.
class MailCodeTextTest : public ::testing::Test {
protected:
    // The table is empty, so a lookup finds no translation and the English key itself becomes the
    // text.
    void SetUp() override { install(QStringLiteral("en"), {}); }
    // The bundle is set through a static call and outlives the fixture object. Without this reset,
    // a German table would stay in place for the tests that follow.
    void TearDown() override { install(QStringLiteral("en"), {}); }

    // The loader ignores what it is asked for and hands out the same table, so a test needs no
    // translation files.
    static void install(const QString& language, L10nBundle::Table table) {
        L10n::setBundle(std::make_shared<L10nBundle>(
            language, QLocale::c(),
            [table = std::move(table)](const QString&, const QString&) -> std::optional<L10nBundle::Table> {
                return table;
            }));
    }
};

TEST_F(MailCodeTextTest, CountdownRoundsUp) {
    // Seconds are rounded up before being split: 59.2 becomes 60 and reads "1:00", and 0.01 still
    // shows a second. There is no hour part, so 3599.5 reads "60:00". Negative values and NaN read
    // as zero.
    const std::vector<std::pair<double, const char*>> cases{
        {59.2, "1:00"}, {61, "1:01"}, {600, "10:00"}, {0, "0:00"}, {0.01, "0:01"},
        {-5, "0:00"},   {std::numeric_limits<double>::quiet_NaN(), "0:00"}, {3599.5, "60:00"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(MailCodeText::countdown(seconds), QString::fromLatin1(expected)) << seconds;
    }
    // Infinity cannot be converted to an integer. The test asks just for some text and leaves open
    // which one.
    EXPECT_FALSE(MailCodeText::countdown(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST_F(MailCodeTextTest, AnnouncementSpellsTheCodeNotTheDisplay) {
    BridgeCode code = samples::code();
    // Code and display text are made to differ, so the result shows which of the two was used.
    code.code = "123456";
    code.display = "DISPLAYED";
    const MailCodeCard card{code, 0};
    const QString text = MailCodeText::announcement(card);
    EXPECT_EQ(text, QStringLiteral("Verification code from Northwind Billing, 1 2 3 4 5 6"));
    EXPECT_FALSE(text.contains(QStringLiteral("DISPLAYED")));

    EXPECT_EQ(MailCodeText::announcement(MailCodeCard{samples::link(), 0}),
              QStringLiteral("Sign-in link from Northwind Billing"));

    // The English text with its %@ placeholder is the key. The sender is filled in after the
    // lookup, so a translation has to keep the placeholder.
    install(QStringLiteral("de"), {{QStringLiteral("Sign-in link from %@"), QStringLiteral("Anmeldelink von %@")}});
    EXPECT_EQ(MailCodeText::announcement(MailCodeCard{samples::link(), 0}),
              QStringLiteral("Anmeldelink von Northwind Billing"));
}

TEST_F(MailCodeTextTest, SenderBadge) {
    BridgeCode code = samples::code();
    code.newSender = true;
    code.verified = false;
    // A new sender and a missing verification are both named, joined by a dot. A known, verified
    // sender gets the single word, and a link's badge starts with a host name.
    EXPECT_EQ(MailCodeText::senderBadge(MailCodeCard{code, 0}), QStringLiteral("New sender · Not verified"));
    code.newSender = false;
    code.verified = true;
    EXPECT_EQ(MailCodeText::senderBadge(MailCodeCard{code, 0}), QStringLiteral("Verified"));
    EXPECT_EQ(MailCodeText::senderBadge(MailCodeCard{samples::link(), 0}),
              QStringLiteral("accounts.example.com · Not verified"));

    install(QStringLiteral("de"), {{QStringLiteral("Verified"), QStringLiteral("Geprüft")}});
    EXPECT_EQ(MailCodeText::senderBadge(MailCodeCard{code, 0}), QStringLiteral("Geprüft"));
}

TEST_F(MailCodeTextTest, AccountColor) {
    using Color = MailCodeText::AccountColor;
    EXPECT_EQ(MailCodeText::accountColor(QStringLiteral("#FFFFFF")), (Color{1, 1, 1}));
    // Hex digits count in either case, and each pair is divided by 255, so "33" becomes 0x33 /
    // 255.
    EXPECT_EQ(MailCodeText::accountColor(QStringLiteral("#ff0033")), (Color{1, 0, 0x33 / 255.0}));
    EXPECT_EQ(MailCodeText::accountColor(QStringLiteral("#000000")), (Color{0, 0, 0}));
    // Exactly "#" and six hex digits are accepted. The sign and the space need a check of their
    // own, because number parsers often let them through.
    for (const auto& bad : {QStringLiteral("FFFFFFF"), QStringLiteral("#FFFFF"), QStringLiteral("#FFFFFFF"),
                            QStringLiteral("#FFFFFG"), QStringLiteral("#+FFFFF"), QStringLiteral("#FF FF0")}) {
        EXPECT_FALSE(MailCodeText::accountColor(bad).has_value()) << bad.toStdString();
    }
    EXPECT_FALSE(MailCodeText::accountColor(std::nullopt).has_value());
}

TEST(MailCodePreferences, LoadAndAnnouncedState) {
    MemorySettingsStore store;
    // The key texts are pinned because values already stored under them would no longer be found
    // after a rename.
    EXPECT_EQ(MailCodePreferences::enabledKey, QStringLiteral("parcelleCodesEnabled"));
    EXPECT_EQ(MailCodePreferences::pairedKey, QStringLiteral("parcelleCodesPaired"));

    // An empty store gives the defaults, enabled and not paired, which together mean pending.
    auto preferences = MailCodePreferences::load(store);
    EXPECT_EQ(preferences, (MailCodePreferences{true, false}));
    EXPECT_EQ(preferences.state(), BridgeState::pending);

    store.setValue(MailCodePreferences::pairedKey, true);
    EXPECT_EQ(MailCodePreferences::load(store).state(), BridgeState::paired);

    store.setValue(MailCodePreferences::enabledKey, false);
    // The paired flag is still true here, so being switched off takes precedence over being
    // paired.
    EXPECT_EQ(MailCodePreferences::load(store).state(), BridgeState::off);

    // Only a stored boolean switches codes off; other values count as on. The paired
    // flag takes the store's boolean reading.
    store.setValue(MailCodePreferences::enabledKey, QStringLiteral("no"));
    store.setValue(MailCodePreferences::pairedKey, QStringLiteral("yes"));
    EXPECT_EQ(MailCodePreferences::load(store), (MailCodePreferences{true, true}));
    // A stored integer 0 is not a boolean, so codes stay on, although 0 would convert to false.
    store.setValue(MailCodePreferences::enabledKey, qint64{0});
    EXPECT_TRUE(MailCodePreferences::load(store).enabled);
}

TEST(CodeClipboardClear, PlanClearsOnlyWhileNothingElseWasCopied) {
    // A delay that is zero, negative or absent yields no plan, so nothing is cleared later.
    EXPECT_FALSE(CodeClipboardClear::make(7, 0, 100).has_value());
    EXPECT_FALSE(CodeClipboardClear::make(7, -5, 100).has_value());
    EXPECT_FALSE(CodeClipboardClear::make(7, std::nullopt, 100).has_value());

    auto plan = CodeClipboardClear::make(7, 30, 100);
    ASSERT_TRUE(plan.has_value());
    // The plan keeps the number 7 it was made with and the due time 100 + 30. It clears from 130
    // on, and just while the number passed in is still 7.
    EXPECT_EQ(*plan, (CodeClipboardClear{7, 130}));
    EXPECT_FALSE(plan->shouldClear(7, 129.9));
    EXPECT_TRUE(plan->shouldClear(7, 130));
    EXPECT_FALSE(plan->shouldClear(8, 130));

    plan->shift(-10);
    EXPECT_EQ(plan->clearAt, 120);
    // Adding infinity or NaN would leave a due time that is never reached or never compares as
    // true, so such shifts are ignored.
    plan->shift(std::numeric_limits<double>::infinity());
    plan->shift(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(plan->clearAt, 120);
}

}  // namespace
}  // namespace orbly
