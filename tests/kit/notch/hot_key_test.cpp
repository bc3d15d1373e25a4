/*
 * Pins how keyboard shortcuts are built, shown, parsed and stored, and how two quick taps are
 * recognised. A shortcut pairs a modifier bit set with a key code; its stored form is
 * "modifiers:key", and a map joins such entries as "target=modifiers:key" separated by semicolons.
 * Parsing drops bad entries without failing the whole map, and writing sorts by target name, so
 * the expected strings are stable. A map keeps a shortcut on one target at a time, and much of the
 * testing is about who wins a conflict. The tap detector is separate and works purely on the times
 * passed to it.
 */
#include "kit/notch/hot_key_map.h"

#include "notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

const HotKeyModifiers kControlOption = HotKeyModifiers::control | HotKeyModifiers::option;

// Takes the modifiers first, like the stored text, although HotKeySpec itself starts with the key
// code. Nothing is validated here, so tests can build invalid shortcuts and unknown modifier bits
// on purpose.
HotKeySpec spec(std::uint8_t modifiers, std::uint16_t keyCode) {
    return {keyCode, HotKeyModifiers{modifiers}};
}

class HotKeyTest : public ::testing::Test {
protected:
    // Runs before each TEST_F, so the expected texts can be written as fixed literals.
    void SetUp() override { useEnglishTexts(); }
};

TEST_F(HotKeyTest, ModifierSetsSymbolsAndMask) {
    // Control is bit 1, option 2, shift 4 and command 8, so control and option together make 3.
    // These numbers appear in stored shortcuts, so changing a bit would change the meaning of
    // saved settings.
    EXPECT_EQ(kControlOption.rawValue, 3);
    EXPECT_TRUE(kControlOption.contains(HotKeyModifiers::option));
    EXPECT_FALSE(kControlOption.contains(HotKeyModifiers::shift));
    EXPECT_TRUE(HotKeyModifiers::control.isSubsetOf(kControlOption));
    EXPECT_TRUE(kControlOption.isDisjointWith(HotKeyModifiers::command));
    EXPECT_EQ(kControlOption.subtracting(HotKeyModifiers::control), HotKeyModifiers::option);
    EXPECT_EQ((kControlOption ^ HotKeyModifiers::option), HotKeyModifiers::control);
    HotKeyModifiers set;
    EXPECT_TRUE(set.isEmpty());
    set.insert(HotKeyModifiers::command);
    set.insert(HotKeyModifiers::shift);
    set.remove(HotKeyModifiers::shift);
    EXPECT_EQ(set, HotKeyModifiers::command);

    EXPECT_EQ(HotKeyModifiers{15}.carbonModifiers(), 0x1B00u);
    EXPECT_EQ(HotKeyModifiers::shift.carbonModifiers(), 0x0200u);
    // Unknown bits take no part in the mask.
    EXPECT_EQ(HotKeyModifiers{0xF8}.carbonModifiers(), 0x0100u);
}

TEST_F(HotKeyTest, KeyNamesAndDisplayText) {
    const auto& names = HotKeySpec::keyNames();
    EXPECT_EQ(names.size(), 68u);
    EXPECT_EQ(names.at(45), u"N");
    EXPECT_EQ(names.at(29), u"0");
    EXPECT_EQ(names.at(42), u"\\");
    EXPECT_EQ(names.at(111), u"F12");
    // A key without a name is also not accepted in a shortcut, so this table decides which keys
    // can be bound.
    EXPECT_FALSE(names.contains(117));  // forward delete
    EXPECT_EQ(spec(3, 45).storageString(), u"3:45");
}

// Chords read as Linux desktops write them, whatever order the bits were set in.
TEST_F(HotKeyTest, DisplayTextIsTheLinuxForm) {
    // Modifiers come out in the fixed order Ctrl, Alt, Shift, Super. In 0xF8 the sole known bit is
    // 8, hence Super, and the unnamed key 200 is shown as a question mark instead of failing.
    const struct {
        std::uint8_t modifiers;
        std::uint16_t keyCode;
        const char16_t* expected;
    } cases[] = {
        {3, 45, u"Ctrl+Alt+N"},
        {15, 45, u"Ctrl+Alt+Shift+Super+N"},
        {8 | 2, 40, u"Alt+Super+K"},
        {8, 0, u"Super+A"},
        {4 | 1, 17, u"Ctrl+Shift+T"},
        {0xF8, 45, u"Super+N"},  // unknown bits are not shown
        {1, 122, u"Ctrl+F1"},
        {2, 111, u"Alt+F12"},
        {3, 123, u"Ctrl+Alt+Left"},
        {3, 124, u"Ctrl+Alt+Right"},
        {3, 125, u"Ctrl+Alt+Down"},
        {3, 126, u"Ctrl+Alt+Up"},
        {8, 49, u"Super+Space"},
        {1, 43, u"Ctrl+,"},
        {1, 36, u"Ctrl+Return"},
        {1, 48, u"Ctrl+Tab"},
        {1, 53, u"Ctrl+Esc"},
        {1, 51, u"Ctrl+Backspace"},
        {8, 200, u"Super+?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spec(c.modifiers, c.keyCode).displayString(), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.expected).toStdString();
    }
}

TEST_F(HotKeyTest, ParsesOneShortcut) {
    struct Case {
        const char16_t* text;
        std::optional<HotKeySpec> expected;
    };
    // Empty parts between colons are skipped, and one sign and leading zeros are allowed, so
    // "9:-0" is key 0. Spaces, a third number, doubled signs and full-width digits are refused. So
    // are values too large for their field: 256 does not fit 8 bits, nor 65536 16 bits. Shift
    // alone (4) or no modifier (0) is not enough, and key 200 has no name. 131 is 128 + 3 and
    // keeps its extra bit.
    const Case cases[] = {
        {u"3:45", spec(3, 45)},   {u"3::45", spec(3, 45)},  {u"+3:45", spec(3, 45)}, {u"3:+45", spec(3, 45)},
        {u"::3:45:", spec(3, 45)}, {u"003:045", spec(3, 45)}, {u"9:-0", spec(9, 0)},    {u"131:45", spec(131, 45)},
        {u"3:45:1", std::nullopt}, {u"3", std::nullopt},      {u":45", std::nullopt},   {u" 3:45", std::nullopt},
        {u"3:45 ", std::nullopt},  {u"4:45", std::nullopt},   {u"0:45", std::nullopt},  {u"3:200", std::nullopt},
        {u"256:45", std::nullopt}, {u"3:65536", std::nullopt}, {u"++3:45", std::nullopt}, {u"-3:45", std::nullopt},
        {u"+:45", std::nullopt},   {u"3:4x", std::nullopt},   {u"\uFF13:45", std::nullopt}, {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeySpec::fromStorageString(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
    }
    // Extra bits survive the round trip.
    EXPECT_EQ(spec(131, 45).storageString(), u"131:45");
    // The unknown bit 128 does not count as a modifier, so this is still shift alone.
    EXPECT_FALSE(spec(4 | 128, 45).isValid());
}

TEST_F(HotKeyTest, TargetsAreToggleThePaletteAndTabJars) {
    EXPECT_EQ(HotKeyTarget::fromRawValue(u"toggle"), HotKeyTarget::togglePanel());
    EXPECT_EQ(HotKeyTarget::fromRawValue(u"palette"), HotKeyTarget::palette());
    EXPECT_EQ(HotKeyTarget::fromRawValue(u"scratchpad"), HotKeyTarget::forJar(Jar::scratchpad));
    // The stored word is "toggle", not the function name togglePanel, and matching is
    // case-sensitive.
    for (const char16_t* text : {u"mirror", u"callNotes", u"Toggle", u"togglePanel", u""}) {
        EXPECT_EQ(HotKeyTarget::fromRawValue(QString::fromUtf16(text)), std::nullopt);
    }
    EXPECT_EQ(HotKeyTarget::forJar(Jar::home).rawValue(), u"home");
    EXPECT_NE(HotKeyTarget::forJar(Jar::home), HotKeyTarget::forJar(Jar::shelf));
    EXPECT_NE(HotKeyTarget::forJar(Jar::home), HotKeyTarget::togglePanel());
}

TEST_F(HotKeyTest, AssigningMovesAShortcutAndRefusesInvalidOnes) {
    HotKeyMap map = HotKeyMap::defaults();
    // The default map has 3:45 on toggle and 3:40 on palette. Giving 3:45 to the palette takes it
    // from toggle and replaces 3:40, so a single binding is left.
    map.assign(spec(3, 45), HotKeyTarget::palette());
    EXPECT_EQ(map.spec(HotKeyTarget::palette()), spec(3, 45));
    EXPECT_EQ(map.spec(HotKeyTarget::togglePanel()), std::nullopt);

    // Three calls that must change nothing: shift alone, a key without a name, and clearing a
    // target that has no binding.
    const HotKeyMap before = map;
    map.assign(spec(4, 45), HotKeyTarget::togglePanel());
    map.assign(spec(3, 200), HotKeyTarget::palette());
    map.assign(std::nullopt, HotKeyTarget::forJar(Jar::home));
    EXPECT_EQ(map, before);

    map.assign(std::nullopt, HotKeyTarget::palette());
    EXPECT_TRUE(map.bindings.empty());

    // Rebinding a target to its own spec keeps it.
    map.assign(spec(9, 4), HotKeyTarget::forJar(Jar::home));
    map.assign(spec(9, 4), HotKeyTarget::forJar(Jar::home));
    EXPECT_EQ(map.spec(HotKeyTarget::forJar(Jar::home)), spec(9, 4));
}

TEST_F(HotKeyTest, ReadsAndWritesTheStoredMap) {
    // When reading, the first target to claim a shortcut keeps it, the opposite of assign, where
    // the newest one takes it.
    const HotKeyMap conflict = HotKeyMap::fromStorageString(QStringLiteral("toggle=3:45;palette=3:45"));
    EXPECT_EQ(conflict.storageString(), u"toggle=3:45");

    // For a repeated target the later entry wins.
    EXPECT_EQ(HotKeyMap::fromStorageString(QStringLiteral("home=9:4;home=9:5")).spec(HotKeyTarget::forJar(Jar::home)),
              spec(9, 5));
    // Each text holds one unusable entry or none at all. The doubled equals sign leaves "=3:45" as
    // the value, which does not parse.
    for (const char16_t* text : {u"mirror=9:4", u"toggle", u"toggle=", u"toggle=x:45", u"", u";;", u"toggle==3:45"}) {
        EXPECT_TRUE(HotKeyMap::fromStorageString(QString::fromUtf16(text)).bindings.empty())
            << QString::fromUtf16(text).toStdString();
    }
    EXPECT_TRUE(HotKeyMap::fromStorageString(std::nullopt).bindings.empty());
    // A leading equals sign is tolerated, and the broken entries around the two good ones are
    // skipped. The result is sorted by target name, not by input order.
    EXPECT_EQ(HotKeyMap::fromStorageString(QStringLiteral(";=toggle=3:45;;bad;home=9:4")).storageString(),
              u"home=9:4;toggle=3:45");

    EXPECT_EQ(HotKeyMap::defaults().storageString(), u"palette=3:40;toggle=3:45");
    EXPECT_EQ(HotKeyMap().storageString(), QString());
    EXPECT_EQ(HotKeyMap::paletteDefault(), spec(3, 40));

    // The constructor applies the same rules as reading: timers comes first and keeps 3:1,
    // calendar loses it, and clipboard is dropped for using shift alone.
    const HotKeyMap many({{HotKeyTarget::forJar(Jar::timers), spec(3, 1)},
                          {HotKeyTarget::forJar(Jar::calendar), spec(3, 1)},
                          {HotKeyTarget::forJar(Jar::clipboard), spec(4, 2)},
                          {HotKeyTarget::forJar(Jar::scratchpad), spec(10, 2)}});
    EXPECT_EQ(many.storageString(), u"scratchpad=10:2;timers=3:1");
    EXPECT_EQ(HotKeyMap::fromStorageString(many.storageString()), many);
}

TEST_F(HotKeyTest, PaletteUpgradeOnlyWhereNothingIsTaken) {
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> upgraded;
    };
    // An empty result means there is nothing to write: no stored map, palette already bound, or
    // 3:40 used by another target. A stored map without bindings is different from no stored map
    // and does receive the palette shortcut.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("palette=9:35"), std::nullopt},
        {QStringLiteral("toggle=3:40"), std::nullopt},
        {QStringLiteral("toggle=3:45"), QStringLiteral("palette=3:40;toggle=3:45")},
        {QString(), QStringLiteral("palette=3:40")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyMap::migratePaletteDefault(c.stored), c.upgraded) << c.stored.value_or("-").toStdString();
    }
}

TEST(DoubleTapDetector, RecognisesTwoQuickTaps) {
    struct Event {
        bool down;
        double time;
        bool interrupted = false;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<bool> results;
    };
    // The gap is measured from release to release. In the late case 0.1 to 0.5 is 0.4 s, too long,
    // but that second tap then opens a new pair with the release at 0.7. A recognised pair is used
    // up, so a third tap starts over. An interruption, or a release at NaN, discards the tap in
    // progress.
    const Case cases[] = {
        {"two quick taps", {{true, 0.0}, {false, 0.1}, {true, 0.2}, {false, 0.3}}, {false, false, false, true}},
        {"second tap too late, then a pair",
         {{true, 0.0}, {false, 0.1}, {true, 0.3}, {false, 0.5}, {true, 0.6}, {false, 0.7}},
         {false, false, false, false, false, true}},
        {"held too long", {{true, 0.0}, {false, 0.4}, {true, 0.5}, {false, 0.6}}, {false, false, false, false}},
        {"interrupted between taps",
         {{true, 0.0}, {false, 0.1}, {false, 0.15, true}, {true, 0.2}, {false, 0.3}},
         {false, false, false, false, false}},
        {"three quick taps fire once",
         {{true, 0.0}, {false, 0.1}, {true, 0.2}, {false, 0.3}, {true, 0.4}, {false, 0.5}},
         {false, false, false, true, false, false}},
        {"release without press", {{false, 0.1}, {true, 0.2}, {false, 0.3}}, {false, false, false}},
        {"not a number", {{true, 0.0}, {false, std::nan("")}, {true, 0.2}, {false, 0.3}}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        DoubleTapDetector detector(0.35, 0.3);
        std::vector<bool> results;
        for (const Event& event : c.events) {
            // The argument order differs from the order of the Event fields: interrupted comes
            // before the time.
            results.push_back(detector.handle(event.down, event.interrupted, event.time));
        }
        EXPECT_EQ(results, c.results) << c.name;
    }

    DoubleTapDetector detector(0.35, 0.3);
    detector.handle(true, false, 0.0);
    detector.handle(false, false, 0.1);
    detector.reset();
    EXPECT_EQ(detector, DoubleTapDetector(0.35, 0.3));
    EXPECT_FALSE(detector.handle(true, false, 0.2));
    // Without the reset this release would complete a pair, just 0.15 s after the one at 0.1.
    EXPECT_FALSE(detector.handle(false, false, 0.25));
}

}  // namespace
}  // namespace orbly
