/*
 * Checks how stored per-display modes are parsed and written, how a mode is resolved for one
 * display, and which display ends up carrying the surface. A stored string and a default for
 * displays without a notch form the preferences; these resolve each display to a mode, and the
 * active display is picked from those that are not off. The last test covers the cache in front of
 * this parsing and counts how often its reader is called.
 */
#include "kit/notch/display_preferences.h"

#include "notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

// After id and name come two flags, first whether the display has a notch, then whether it is
// built in. The choice of display uses both, so the samples cover them together and apart from
// each other.
const DisplayDescriptor kBuiltIn{QStringLiteral("EDID-0610-A04E-1"), QStringLiteral("Built-in"), true, true};
const DisplayDescriptor kExternal{QStringLiteral("EDID-10AC-4123-7"), QStringLiteral("Dell U2720Q"), false, false};
const DisplayDescriptor kSecond{QStringLiteral("display-3"), QStringLiteral("Projector"), false, false};

// Lets a chosen display be compared with an id directly, while no display at all stays an empty
// optional.
std::optional<QString> idOf(const std::optional<DisplayDescriptor>& display) {
    if (!display) {
        return std::nullopt;
    }
    return display->id;
}

TEST(DisplayMode, NamesTitlesAndChoices) {
    useEnglishTexts();
    // Writing a mode and reading it back must give the same mode, because the stored string holds
    // these names.
    for (const DisplayMode mode : allDisplayModes) {
        EXPECT_EQ(displayModeFromString(toString(mode)), mode);
    }
    // Mode names are case-sensitive.
    EXPECT_EQ(displayModeFromString(u"Pill"), std::nullopt);
    EXPECT_EQ(title(DisplayMode::automatic), u"Automatic");
    // A display with a notch is not offered the pill, in line with the resolution below, where a
    // stored pill on such a display falls back to automatic.
    EXPECT_EQ(displayModeChoices(kBuiltIn), (std::vector<DisplayMode>{DisplayMode::automatic, DisplayMode::off}));
    EXPECT_EQ(displayModeChoices(kExternal),
              (std::vector<DisplayMode>{DisplayMode::automatic, DisplayMode::pill, DisplayMode::off}));
}

TEST(DisplayPreferences, ReadsAndWritesTheStoredModes) {
    // The unknown mode "wide" drops its entry without affecting the others. An explicit automatic
    // is kept when read but left out when written, since a missing id means automatic anyway.
    const auto prefs = DisplayPreferences::fromStorageString(QStringLiteral("A=pill;B=off;C=automatic;D=wide"), true);
    EXPECT_EQ(prefs.modes, (std::map<QString, DisplayMode>{{QStringLiteral("A"), DisplayMode::pill},
                                                           {QStringLiteral("B"), DisplayMode::off},
                                                           {QStringLiteral("C"), DisplayMode::automatic}}));
    EXPECT_TRUE(prefs.pillOnNonNotchByDefault);
    EXPECT_EQ(prefs.storageString(), u"A=pill;B=off");

    struct Case {
        const char16_t* text;
        const char16_t* written;
    };
    // A later entry for the same id replaces the earlier one. Writing follows the map's order,
    // where "B" sorts before "a" and counts as a different id from "b". Leading equals signs are
    // skipped, but in "A==pill" and "id=with=pill" the text after the id is no mode name, so the
    // entry is lost. Modes are not trimmed either, which is why "pill" with a trailing space
    // fails.
    const Case cases[] = {
        {u"A=pill;A=off", u"A=off"}, {u";;A=pill;;", u"A=pill"}, {u"A;=pill;A=", u""},
        {u"b=off;a=pill;B=pill", u"B=pill;a=pill;b=off"}, {u"==A=pill", u"A=pill"}, {u"A==pill", u""},
        {u"id=with=pill", u""}, {u"A=pill ", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayPreferences::fromStorageString(QString::fromUtf16(c.text), false).storageString(),
                  QString::fromUtf16(c.written))
            << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_TRUE(DisplayPreferences::fromStorageString(std::nullopt, false).modes.empty());

    DisplayPreferences edited = prefs;
    // Setting automatic takes the display out of the written string, the same as never having
    // stored a mode for it.
    edited.setMode(DisplayMode::automatic, QStringLiteral("A"));
    edited.setMode(DisplayMode::pill, QStringLiteral("Z"));
    EXPECT_EQ(edited.mode(QStringLiteral("A")), DisplayMode::automatic);
    EXPECT_EQ(edited.mode(QStringLiteral("unknown")), DisplayMode::automatic);
    EXPECT_EQ(edited.storageString(), u"B=off;Z=pill");
}

TEST(DisplayPreferences, ModeInForce) {
    struct Case {
        std::optional<DisplayMode> stored;
        bool hasNotch;
        bool pillByDefault;
        DisplayMode resolved;
    };
    // With a notch, the result is off if stored so and automatic otherwise. Without one, a stored
    // pill or off stands, and both automatic and a missing entry follow the default: pill when it
    // is set, off when it is not.
    const Case cases[] = {
        {DisplayMode::pill, true, false, DisplayMode::automatic},
        {DisplayMode::pill, false, false, DisplayMode::pill},
        {DisplayMode::off, true, true, DisplayMode::off},
        {std::nullopt, false, true, DisplayMode::pill},
        {std::nullopt, false, false, DisplayMode::off},
        {DisplayMode::automatic, false, true, DisplayMode::pill},
        {std::nullopt, true, false, DisplayMode::automatic},
        {std::nullopt, true, true, DisplayMode::automatic},
    };
    for (const Case& c : cases) {
        DisplayPreferences prefs;
        prefs.pillOnNonNotchByDefault = c.pillByDefault;
        // An absent mode leaves the map empty, so those cases test a missing entry rather than a
        // stored automatic.
        if (c.stored) {
            prefs.modes[QStringLiteral("X")] = *c.stored;
        }
        const DisplayDescriptor display{QStringLiteral("X"), QStringLiteral("X"), c.hasNotch, false};
        EXPECT_EQ(prefs.resolvedMode(display), c.resolved)
            << (c.stored ? toString(*c.stored).toStdString() : "-") << c.hasNotch << c.pillByDefault;
    }
}

// Displays that resolve to off drop out first. Of the rest, the pointer's display wins, then the
// one named by the last argument, then the built-in one, and finally the first in the list.
TEST(DisplayPreferences, ChoosesTheDisplayThatCarriesTheNotch) {
    const std::vector<DisplayDescriptor> mixed{kExternal, kBuiltIn};
    // Without a choice by the user, the pill default is on only when no display in the list has a
    // notch.
    const bool mixedDefault = DisplayPreferences::effectivePillDefault(std::nullopt, mixed);
    EXPECT_FALSE(mixedDefault);
    const auto mixedPrefs = DisplayPreferences::fromStorageString(std::nullopt, mixedDefault);
    // The pointer on the external display does not move the surface there.
    EXPECT_EQ(idOf(mixedPrefs.activeDisplay(mixed, kExternal.id, std::nullopt)), kBuiltIn.id);

    const std::vector<DisplayDescriptor> plain{kExternal, kSecond};
    const bool plainDefault = DisplayPreferences::effectivePillDefault(std::nullopt, plain);
    EXPECT_TRUE(plainDefault);
    const auto plainPrefs = DisplayPreferences::fromStorageString(std::nullopt, plainDefault);
    EXPECT_EQ(idOf(plainPrefs.activeDisplay(plain, kSecond.id, kExternal.id)), kSecond.id);
    // An id that is no longer connected is passed over, and the next candidate decides.
    EXPECT_EQ(idOf(plainPrefs.activeDisplay(plain, QStringLiteral("gone"), kSecond.id)), kSecond.id);
    EXPECT_EQ(idOf(plainPrefs.activeDisplay(plain, std::nullopt, std::nullopt)), kExternal.id);

    // The user's own switch wins over the rule.
    EXPECT_TRUE(DisplayPreferences::effectivePillDefault(true, mixed));
    EXPECT_FALSE(DisplayPreferences::effectivePillDefault(false, plain));

    // A stored pill always qualifies; the built-in display wins over a plain one.
    auto pillOnExternal = DisplayPreferences::fromStorageString(QStringLiteral("EDID-10AC-4123-7=pill"), false);
    EXPECT_EQ(idOf(pillOnExternal.activeDisplay(mixed, kExternal.id, kBuiltIn.id)), kExternal.id);
    // With the built-in display off, naming it in the last argument no longer helps, and the
    // external pill is chosen.
    pillOnExternal.setMode(DisplayMode::off, kBuiltIn.id);
    EXPECT_EQ(idOf(pillOnExternal.activeDisplay(mixed, std::nullopt, kBuiltIn.id)), kExternal.id);

    const DisplayDescriptor builtInPlain{QStringLiteral("lid"), QStringLiteral("Lid"), false, true};
    const auto byDefault = DisplayPreferences::fromStorageString(std::nullopt, true);
    // The built-in display is listed second and has no notch, yet it beats the first entry when
    // neither id is given.
    EXPECT_EQ(idOf(byDefault.activeDisplay({kExternal, builtInPlain}, std::nullopt, std::nullopt)), builtInPlain.id);

    const auto allOff = DisplayPreferences::fromStorageString(
        QStringLiteral("EDID-10AC-4123-7=off;EDID-0610-A04E-1=off"), true);
    // With every display off, or none connected, there is no active display.
    EXPECT_EQ(allOff.activeDisplay(mixed, kBuiltIn.id, kBuiltIn.id), std::nullopt);
    EXPECT_EQ(byDefault.activeDisplay({}, std::nullopt, std::nullopt), std::nullopt);
}

TEST(DisplayPreferencesCache, ParsesAgainOnlyWhenAnInputChanged) {
    DisplayPreferencesCache cache;
    int reads = 0;
    std::optional<bool> userSwitch;
    // Counts its calls and returns the switch by its current value, so the test sees both when the
    // cache reads and what it would have read.
    const auto reader = [&]() {
        ++reads;
        return userSwitch;
    };
    std::vector<DisplayDescriptor> displays{kExternal};
    const QString text = QStringLiteral("display-3=off");

    // No user switch and a single display without a notch make the pill default true.
    const DisplayPreferences first = cache.preferences(text, false, displays, reader);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(first.pillOnNonNotchByDefault);
    EXPECT_EQ(cache.preferences(text, false, displays, reader), first);
    EXPECT_EQ(reads, 1);

    // Changing the switch alone goes unnoticed, as the cache compares only the text, the flag and
    // the displays. The flag has to change before the new value is read.
    userSwitch = false;
    EXPECT_EQ(cache.preferences(text, false, displays, reader), first);  // a hit never reads
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(cache.preferences(text, true, displays, reader).pillOnNonNotchByDefault);
    EXPECT_EQ(reads, 2);

    // The display list is compared in full, so even a new name causes another read.
    displays[0].name = QStringLiteral("Renamed");
    cache.preferences(text, true, displays, reader);
    EXPECT_EQ(reads, 3);
    cache.preferences(std::nullopt, true, displays, reader);
    EXPECT_EQ(reads, 4);
    // An empty string and no string are different inputs here, although both hold no modes.
    cache.preferences(QString(), true, displays, reader);
    EXPECT_EQ(reads, 5);

    // Clearing drops key and value together, so the same inputs as in the previous call are read
    // once more.
    cache.clear();
    EXPECT_FALSE(cache.key);
    EXPECT_FALSE(cache.value);
    cache.preferences(QString(), true, displays, reader);
    EXPECT_EQ(reads, 6);
}

}  // namespace
}  // namespace orbly
