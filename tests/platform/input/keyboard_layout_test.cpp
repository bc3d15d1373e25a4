/*
 * Checks how a key becomes a hot key code and how the server's layout becomes a list of language
 * tags. The tests of the real layout change the keys of an Xvfb server and read them back, and are
 * skipped where that cannot run. The fake layout and the reader of the XKB rules need no server,
 * only a table of keysyms or a piece of XML.
 */
#include "platform/input/keyboard_layout.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x_test_client.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

// The layout is read afresh for each key: swapping the letters of two keys, as switching
// to AZERTY does, changes what those keys record.
TEST(X11KeyboardLayout, ReadsTheServersLayoutAsItIsNow) {
    const auto* server = orbly::testing::PrivateXServer::shared();
    if (!server) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    orbly::testing::XTestClient client(server->display());
    X11KeyboardLayout layout(server->display());
    // Both keycodes are looked up before the swap: they name places on the keyboard, and stay put
    // while the symbols move.
    const xcb_keycode_t qPlace = client.keycodeOf(XK_q);
    const xcb_keycode_t aPlace = client.keycodeOf(XK_a);
    EXPECT_EQ(layout.hotKeyCode(qPlace), 12);
    // Zero is a real code, that of the letter A, so a key without a code has to be an empty
    // optional and not 0.
    EXPECT_EQ(layout.hotKeyCode(aPlace), 0);

    const auto q = client.keysymsOf(qPlace);
    const auto a = client.keysymsOf(aPlace);
    client.setKeysyms(qPlace, a);
    client.setKeysyms(aPlace, q);
    const auto onQ = layout.hotKeyCode(qPlace);
    const auto onA = layout.hotKeyCode(aPlace);
    // The server is shared by the whole test program, so the keys are put back before anything is
    // compared. Otherwise later tests would find Q and A exchanged.
    client.setKeysyms(qPlace, q);
    client.setKeysyms(aPlace, a);
    EXPECT_EQ(onQ, 0);
    EXPECT_EQ(onA, 12);
    // X keycodes start at 8, so 0 names no key.
    EXPECT_FALSE(layout.hotKeyCode(0));
}

TEST(FakeKeyboardLayout, ReadsItsTableThroughTheSameConversion) {
    FakeKeyboardLayout layout;
    layout.unshiftedKeysyms = FakeKeyboardLayout::usLayout();
    EXPECT_EQ(layout.hotKeyCode(57), 45);  // N
    // This keysym is no Latin letter, so the key's position decides, and keycode 57 is where a US
    // keyboard has N.
    layout.unshiftedKeysyms[57] = XK_Cyrillic_te;
    EXPECT_EQ(layout.hotKeyCode(57), 45);  // by its place
    EXPECT_FALSE(layout.hotKeyCode(191));
}

}  // namespace
}  // namespace orbly::platform

namespace orbly::platform {
namespace {

// Two layouts, one with a variant of another language and one that only names a country.
constexpr const char* kRules = R"(<?xml version="1.0"?>
<xkbConfigRegistry><layoutList>
  <layout><configItem><name>de</name><countryList><iso3166Id>DE</iso3166Id></countryList>
    <languageList><iso639Id>deu</iso639Id></languageList></configItem>
    <variantList><variant><configItem><name>nodeadkeys</name></configItem></variant></variantList></layout>
  <layout><configItem><name>us</name><countryList><iso3166Id>US</iso3166Id></countryList>
    <languageList><iso639Id>eng</iso639Id></languageList></configItem>
    <variantList><variant><configItem><name>chr</name>
      <languageList><iso639Id>chr</iso639Id></languageList></configItem></variant></variantList></layout>
  <layout><configItem><name>ch</name><countryList><iso3166Id>CH</iso3166Id></countryList>
    <languageList><iso639Id>deu</iso639Id><iso639Id>gsw</iso639Id></languageList></configItem></layout>
</layoutList></xkbConfigRegistry>)";

// The rules give three-letter codes, and the tags use the two-letter code where one exists: deu
// becomes de, while chr and gsw stay as they are. The country comes from the layout even when the
// language is the variant's, hence chr-US. A layout with several languages gives one tag for each,
// in the file's order, and an unknown layout gives none.
TEST(XkbLayoutLanguages, ReadsTheLayoutOrItsVariant) {
    const struct {
        const char* layout;
        const char* variant;
        QStringList expected;
    } cases[] = {
        {"de", "", {"de-DE"}},
        // A variant without languages of its own has the layout's.
        {"de", "nodeadkeys", {"de-DE"}},
        {"us", "", {"en-US"}},
        {"us", "chr", {"chr-US"}},
        {"ch", "", {"de-CH", "gsw-CH"}},
        {"fr", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xkbLayoutLanguages(QString::fromLatin1(c.layout), QString::fromLatin1(c.variant), kRules), c.expected)
            << c.layout << "(" << c.variant << ")";
    }
    // XML that breaks off gives an empty list, not an error.
    EXPECT_TRUE(xkbLayoutLanguages(u"de", u"", "<xkbConfigRegistry><layoutList><layout>").isEmpty());
}

// The languages follow setxkbmap on a server of the test's own.
TEST(X11KeyboardLayout, LanguagesFollowTheServersLayout) {
    // setxkbmap changes the layout of the whole server, so the shared one would carry the change
    // into other tests.
    const auto server = orbly::testing::PrivateXServer::start({});
    if (!server || QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty() ||
        !QFile::exists(QString::fromLatin1(xkbRulesPath))) {
        GTEST_SKIP() << "Xvfb, setxkbmap (x11-xkb-utils) or xkb-data missing";
    }
    X11KeyboardLayout layout(server->display());
    // execute() waits for setxkbmap to end, so the layout is read only after the change. It
    // returns a negative number when the program cannot start or crashes, which makes 0 the one
    // success.
    const auto setLayout = [&server](const QString& name) {
        return QProcess::execute(QStringLiteral("setxkbmap"),
                                 {QStringLiteral("-display"), QString::fromLatin1(server->display()), name}) == 0;
    };
    ASSERT_TRUE(setLayout(QStringLiteral("de")));
    EXPECT_EQ(layout.inputLanguages(), QStringList{QStringLiteral("de-DE")});
    // The same layout object is asked again after each change, so an answer kept from the first
    // call would fail here.
    ASSERT_TRUE(setLayout(QStringLiteral("us")));
    EXPECT_EQ(layout.inputLanguages(), QStringList{QStringLiteral("en-US")});
    ASSERT_TRUE(setLayout(QStringLiteral("gb")));
    EXPECT_EQ(layout.inputLanguages(), QStringList{QStringLiteral("en-GB")});
}

}  // namespace
}  // namespace orbly::platform
