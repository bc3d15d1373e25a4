/*
 * Checks how stored settings and the snippet library become entries in the command palette.
 * Defaults are registered in a settings store, readers turn the stored text into typed values and
 * fall back when it does not match, and the palette lists the switched-on tools followed by the
 * usable snippets. Every entry carries a command id, and a snippet's id can be parsed back to its
 * uuid. Keys, ids and raw names are compared as literal text, because a changed spelling would no
 * longer match what is already stored.
 */
#include "kit/extras/extras_defaults.h"
#include "kit/extras/extras_palette.h"
#include "kit/foundation/settings_store.h"
#include "tests/kit/extras/extras_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orbly {
namespace {

// The result is used without a check, so the text has to be a valid uuid.
Uuid uuid(const char* text) {
    return *Uuid::parse(text);
}

Snippet snippet(const char* id, QStringView name, QStringView keyword, QStringView body) {
    return Snippet(uuid(id), name, keyword, body);
}

TEST(ExtrasDefaults, RegistrationDefaultsAreTheNineTypedKeys) {
    // The keys are spelled out and not taken from the constants, so renaming a key by accident
    // fails here.
    const QVariantMap expected{
        {QStringLiteral("extras.translate.enabled"), false},
        {QStringLiteral("extras.colorPicker.enabled"), false},
        {QStringLiteral("extras.systemStats.enabled"), false},
        {QStringLiteral("extras.snippets.enabled"), false},
        {QStringLiteral("extras.translate.target"), QString()},
        {QStringLiteral("extras.translate.useSelection"), false},
        {QStringLiteral("extras.colorPicker.hotKey"), QString()},
        {QStringLiteral("extras.colorPicker.format"), QStringLiteral("hex")},
        {QStringLiteral("extras.snippets.paste"), true},
    };
    const QVariantMap defaults = ExtrasDefaults::registrationDefaults();
    EXPECT_EQ(defaults, expected);
    // Typed as the store keeps them: a switch registered as the text "false" would read true.
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        // The expected map decides the type: whatever is not a switch must be registered as a
        // string.
        const bool isSwitch = expected.value(it.key()).typeId() == QMetaType::Bool;
        EXPECT_EQ(it.value().typeId(), isSwitch ? QMetaType::Bool : QMetaType::QString) << it.key().toStdString();
    }
}

TEST(ExtrasDefaults, ReadersOverRegisteredDefaults) {
    MemorySettingsStore settings;
    // Nothing stored or registered: every switch off, hex, no shortcut.
    for (const ExtraTool tool : kAllExtraTools) {
        EXPECT_FALSE(ExtrasDefaults::isEnabled(tool, settings));
    }
    settings.registerDefaults(ExtrasDefaults::registrationDefaults());
    for (const ExtraTool tool : kAllExtraTools) {
        EXPECT_FALSE(ExtrasDefaults::isEnabled(tool, settings)) << toString(tool).toStdString();
    }
    // Unlike the tool switches, pasting is on by default, so this reads true only because the
    // defaults were registered just before.
    EXPECT_TRUE(settings.boolValue(ExtrasDefaults::snippetsPasteKey));
    EXPECT_EQ(ExtrasDefaults::colorFormat(settings), ClipboardColor::Format::hex);
    EXPECT_EQ(ExtrasDefaults::colorPickerHotKey(settings), std::nullopt);

    // A stored value wins over the registered default, and switching one tool on leaves the others
    // alone.
    settings.setValue(QStringLiteral("extras.systemStats.enabled"), true);
    EXPECT_TRUE(ExtrasDefaults::isEnabled(ExtraTool::systemStats, settings));
    EXPECT_FALSE(ExtrasDefaults::isEnabled(ExtraTool::snippets, settings));
}

TEST(ExtrasDefaults, ColourFormatIsMatchedExactly) {
    const struct {
        std::optional<QString> stored;
        ClipboardColor::Format format;
    } cases[] = {
        {QStringLiteral("rgb"), ClipboardColor::Format::rgb},
        {QStringLiteral("hsl"), ClipboardColor::Format::hsl},
        {QStringLiteral("hex"), ClipboardColor::Format::hex},
        {QStringLiteral("HSL"), ClipboardColor::Format::hex},
        {QStringLiteral(" rgb"), ClipboardColor::Format::hex},
        {std::nullopt, ClipboardColor::Format::hex},
    };
    for (const auto& c : cases) {
        MemorySettingsStore settings;
        // The case without a value leaves the key unset, which is different from storing a text
        // that does not match; both end in hex.
        if (c.stored) {
            settings.setValue(ExtrasDefaults::colorPickerFormatKey, *c.stored);
        }
        EXPECT_EQ(ExtrasDefaults::colorFormat(settings), c.format) << c.stored.value_or(u"none"_s).toStdString();
    }
}

TEST(ExtrasDefaults, ColourPickerShortcutMustBeValid) {
    // The key code comes first here but last in the stored text: "9:49" holds the modifiers, a
    // colon and then key 49.
    const HotKeySpec controlCommandSpace{49, HotKeyModifiers::control | HotKeyModifiers::command};
    const struct {
        QString stored;
        std::optional<HotKeySpec> spec;
    } cases[] = {
        {QStringLiteral("9:49"), controlCommandSpace},
        {QStringLiteral("4:49"), std::nullopt},   // shift alone
        {QStringLiteral("3:200"), std::nullopt},  // a key without a name
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("9"), std::nullopt},
        {QStringLiteral("9:49:1"), std::nullopt},
    };
    for (const auto& c : cases) {
        MemorySettingsStore settings;
        settings.setValue(ExtrasDefaults::colorPickerHotKeyKey, c.stored);
        // Exactly two parts are needed, so both "9" and "9:49:1" give no shortcut. A text in the
        // right form is still refused when its modifiers or its key are not acceptable.
        EXPECT_EQ(ExtrasDefaults::colorPickerHotKey(settings), c.spec) << c.stored.toStdString();
    }
}

TEST(ExtrasCommandID, SnippetIdsAreLowerCaseAndRoundTrip) {
    const Uuid id = uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    const QString command = ExtrasCommandID::snippet(id);
    EXPECT_EQ(command, u"extras.snippet.e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    // The part that names the feature must come out of the full id, or the command could not be
    // matched to the extras.
    EXPECT_EQ(FeatureCommandID::featureID(command), ExtrasCommandID::prefix);
    EXPECT_EQ(ExtrasCommandID::snippetID(command), id);
    // Ids are written in lower case but read in either case.
    EXPECT_EQ(ExtrasCommandID::snippetID(u"extras.snippet.E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), id);

    // Each text breaks one thing: the plural prefix, a uuid that is too short, none at all, braces
    // around it, and a valid uuid behind another tool's prefix.
    for (const QStringView bad : {u"extras.snippets.x", u"extras.snippet.abc", u"extras.snippet.",
                                  u"extras.snippet.{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}",
                                  u"extras.stats.e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}) {
        EXPECT_EQ(ExtrasCommandID::snippetID(bad), std::nullopt) << bad.toString().toStdString();
    }
}

TEST(ExtraTool, RawValuesNameTheKeys) {
    EXPECT_EQ(enabledKey(ExtraTool::translate), u"extras.translate.enabled");
    EXPECT_EQ(enabledKey(ExtraTool::colorPicker), u"extras.colorPicker.enabled");
    for (const ExtraTool tool : kAllExtraTools) {
        // A name that did not convert back would lose its tool when read from text.
        EXPECT_EQ(extraToolFromString(toString(tool)), tool);
    }
    EXPECT_EQ(extraToolFromString(u"ColorPicker"), std::nullopt);
    EXPECT_EQ(extraToolFromString(u"colorPicker "), std::nullopt);
}

// GoogleTest builds a new fixture for every test, so the english member is set up again each time
// and the tests do not depend on their order.
class ExtrasPaletteTest : public ::testing::Test {
protected:
    extras_test::EnglishTexts english;
    const std::set<ExtraTool> all{kAllExtraTools.begin(), kAllExtraTools.end()};
};

TEST_F(ExtrasPaletteTest, EntriesFollowTheSwitches) {
    const QList<Snippet> snippets{snippet("00000000-0000-4000-8000-000000000001", u"", u"", u"Hi")};
    // With no tool switched on the list is empty, even though a usable snippet is passed in.
    EXPECT_TRUE(ExtrasPalette::items({}, snippets).isEmpty());
    // Snippets without the snippets switch give nothing.
    const auto withoutSnippets = ExtrasPalette::items({ExtraTool::colorPicker, ExtraTool::translate}, snippets);
    // Indexing follows, so a wrong size has to stop the test here. Translate comes first although
    // the colour picker is named first in the call.
    ASSERT_EQ(withoutSnippets.size(), 2);
    EXPECT_EQ(withoutSnippets[0].id, ExtrasCommandID::translate);
    EXPECT_EQ(withoutSnippets[1].id, ExtrasCommandID::color);
}

TEST_F(ExtrasPaletteTest, BlankSnippetsAreSkipped) {
    const QList<Snippet> snippets{
        snippet("00000000-0000-4000-8000-000000000001", u"Blank", u"blank", u"  \n \u2028 "),
        snippet("00000000-0000-4000-8000-000000000002", u"", u"", u"Hi"),
    };
    const auto items = ExtrasPalette::items({ExtraTool::snippets}, snippets);
    ASSERT_EQ(items.size(), 1);
    // Without a name the title is taken from the body, and without a keyword only the general word
    // "snippet" is left to search for.
    const PaletteItem expected{u"extras.snippet.00000000-0000-4000-8000-000000000002"_s,
                               u"Hi"_s,
                               u"Hi"_s,
                               u"text.quote"_s,
                               NotchCommand::runExtension(u"extras.snippet.00000000-0000-4000-8000-000000000002"_s),
                               {u"snippet"_s}};
    EXPECT_EQ(items[0], expected);
}

TEST_F(ExtrasPaletteTest, AllToolsThenSnippetsInLibraryOrder) {
    // The ids run against the list order, B before A, so sorting by id would show up as a failure.
    const QList<Snippet> snippets{
        snippet("00000000-0000-4000-8000-00000000000B", u"Signature", u"Sig", u"Best,\nAnn"),
        snippet("00000000-0000-4000-8000-00000000000A", u"", u"addr", u"1 Main St\nSpringfield"),
    };
    const auto items = ExtrasPalette::items(all, snippets);
    // The second snippet has no name, so its title is the first line of its body, while the
    // subtitle joins all lines with spaces. The keyword Sig is lowered to sig, and the ids are in
    // lower case too.
    const QList<PaletteItem> expected{
        {u"extras.translate"_s, u"Translate Selection"_s, u"On this computer"_s, u"translate"_s,
         NotchCommand::runExtension(u"extras.translate"_s),
         {u"translate"_s, u"language"_s, u"clipboard"_s, u"übersetzen"_s, u"traduire"_s, u"traducir"_s}},
        {u"extras.color"_s, u"Pick Colour"_s, u"Copies the hex code"_s, u"eyedropper"_s,
         NotchCommand::runExtension(u"extras.color"_s),
         {u"color"_s, u"colour"_s, u"picker"_s, u"eyedropper"_s, u"hex"_s, u"sample"_s}},
        {u"extras.stats"_s, u"System Stats"_s, u"CPU, memory, network, disk"_s,
         u"gauge.with.dots.needle.50percent"_s, NotchCommand::runExtension(u"extras.stats"_s),
         {u"cpu"_s, u"memory"_s, u"ram"_s, u"network"_s, u"disk"_s, u"stats"_s, u"monitor"_s,
          u"activity"_s}},
        {u"extras.snippet.00000000-0000-4000-8000-00000000000b"_s, u"Signature"_s, u"Best, Ann"_s,
         u"text.quote"_s, NotchCommand::runExtension(u"extras.snippet.00000000-0000-4000-8000-00000000000b"_s),
         {u"snippet"_s, u"sig"_s}},
        {u"extras.snippet.00000000-0000-4000-8000-00000000000a"_s, u"1 Main St"_s, u"1 Main St Springfield"_s,
         u"text.quote"_s, NotchCommand::runExtension(u"extras.snippet.00000000-0000-4000-8000-00000000000a"_s),
         {u"snippet"_s, u"addr"_s}},
    };
    // The loop reads both lists by the same index, so their sizes must agree first.
    ASSERT_EQ(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], expected[i]) << i;
    }
}

TEST_F(ExtrasPaletteTest, TitlesComeFromTheExtrasTable) {
    // The table covers only the two texts of the translate tool, which leaves System Stats to show
    // what happens to a key without a translation.
    extras_test::useExtrasTable({{u"Translate Selection"_s, u"Auswahl übersetzen"_s},
                                 {u"On this computer"_s, u"Auf diesem Computer"_s}});
    const auto items = ExtrasPalette::items({ExtraTool::translate, ExtraTool::systemStats}, {});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, u"Auswahl übersetzen");
    EXPECT_EQ(items[0].subtitle, u"Auf diesem Computer"_s);
    // Untranslated keys stay English; keywords are never translated.
    EXPECT_EQ(items[1].title, u"System Stats");
    EXPECT_EQ(items[0].keywords.first(), u"translate");
}

}  // namespace
}  // namespace orbly
