#include "app/settings/displays_settings_model.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/screens/screen_service.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

namespace D = OrblyDefaults;

QString key(QLatin1String name) {
    return QString(name);
}

platform::ScreenInfo screen(const QString& connector, const QString& model = {}, const QString& maker = {}) {
    platform::ScreenInfo info;
    info.id = platform::stableDisplayID(maker, model, QStringLiteral("1234"), connector);
    info.name = model.isEmpty() ? connector : model;
    info.number = platform::displayNumber(info.id);
    info.isBuiltIn = platform::isBuiltInConnector(connector);
    return info;
}

// The model over a fake screen service and registered defaults in memory.
class DisplaysSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { settings.registerDefaults(D::registrationDefaults()); }

    QVariantMap row(int index) const { return model.rows().value(index).toMap(); }
    QStringList modeRaws(int index) const {
        QStringList raws;
        for (const QVariant& option : row(index).value(QStringLiteral("options")).toList()) {
            raws << option.toMap().value(QStringLiteral("raw")).toString();
        }
        return raws;
    }

    MemorySettingsStore settings;
    platform::FakeScreenService screens;
    DisplaysSettingsModel model{settings, screens};
};

// The kind line for every kind of display and stored mode, with the pill default on and
// off.
TEST_F(DisplaysSettingsTest, TheKindLineNamesTheKindAndTheModeInForce) {
    const DisplayDescriptor external{QStringLiteral("A"), QStringLiteral("DELL U2720Q"), false, false};
    const DisplayDescriptor builtIn{QStringLiteral("B"), QStringLiteral("eDP-1"), false, true};
    const DisplayDescriptor notched{QStringLiteral("C"), QStringLiteral("Built-in Retina"), true, true};
    struct Case {
        DisplayDescriptor display;
        std::optional<DisplayMode> stored;
        bool pillDefault;
        const char* line;
    };
    const Case cases[] = {
        {external, std::nullopt, true, "External · Pill"},
        {external, std::nullopt, false, "External · Off"},
        {external, DisplayMode::pill, false, "External · Pill"},
        {external, DisplayMode::off, true, "External · Off"},
        {builtIn, std::nullopt, true, "Built-in, no notch · Pill"},
        {builtIn, DisplayMode::off, true, "Built-in, no notch · Off"},
        {notched, std::nullopt, false, "Built-in notch · Notch"},
        {notched, DisplayMode::pill, true, "Built-in notch · Notch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DisplayPreferences preferences;
        preferences.pillOnNonNotchByDefault = c.pillDefault;
        if (c.stored) {
            preferences.setMode(*c.stored, c.display.id);
        }
        EXPECT_EQ(DisplaysSettingsModel::kindLine(c.display, preferences), QString::fromUtf8(c.line));
    }
}

// Displays come from the screen service in its order, named as the shell names them.
TEST_F(DisplaysSettingsTest, RowsFollowTheScreenServiceAndItsChanges) {
    screens.setScreens({screen(QStringLiteral("eDP-1")), screen(QStringLiteral("HDMI-1"), QStringLiteral("U2720Q"),
                                                                 QStringLiteral("DEL"))});
    model.formShown();
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(row(0).value(QStringLiteral("id")), QStringLiteral("display-eDP-1"));
    EXPECT_EQ(row(0).value(QStringLiteral("name")), QStringLiteral("eDP-1"));
    EXPECT_EQ(row(0).value(QStringLiteral("kindLine")), QStringLiteral("Built-in, no notch · Pill"));
    EXPECT_EQ(row(1).value(QStringLiteral("name")), QStringLiteral("U2720Q"));
    EXPECT_EQ(row(1).value(QStringLiteral("id")).toString().size(), 36);
    EXPECT_EQ(row(1).value(QStringLiteral("kindLine")), QStringLiteral("External · Pill"));
    EXPECT_EQ(modeRaws(1), (QStringList{"automatic", "pill", "off"}));
    EXPECT_EQ(row(1).value(QStringLiteral("mode")), QStringLiteral("automatic"));

    // A display connected while the tab is open gets its row at once.
    screens.setScreens({screen(QStringLiteral("eDP-1")), screen(QStringLiteral("DP-2"))});
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(row(1).value(QStringLiteral("id")), QStringLiteral("display-DP-2"));
}

// No display has a housing here: with the toggle never touched it shows on; once touched,
// the choice is stored and holds whatever is connected later.
TEST_F(DisplaysSettingsTest, ThePillDefaultIsExplicitOnlyOnceStored) {
    screens.setScreens({screen(QStringLiteral("HDMI-1"))});
    model.formShown();
    EXPECT_TRUE(model.pillByDefault());
    EXPECT_FALSE(DisplaysSettingsModel::explicitPillDefault(settings));
    // Stored but not a Boolean: not a choice.
    settings.setValue(key(D::enableOnNonNotchDisplays), QStringLiteral("no"));
    EXPECT_TRUE(model.pillByDefault());

    model.setPillByDefault(false);
    EXPECT_EQ(DisplaysSettingsModel::explicitPillDefault(settings), false);
    EXPECT_FALSE(model.pillByDefault());
    EXPECT_EQ(row(0).value(QStringLiteral("kindLine")), QStringLiteral("External · Off"));
    screens.setScreens({screen(QStringLiteral("HDMI-1")), screen(QStringLiteral("DP-1"))});
    EXPECT_FALSE(model.pillByDefault());

    // A notched display would turn the implicit default off; an explicit one stays.
    const std::vector<DisplayDescriptor> withNotch{{QStringLiteral("N"), QStringLiteral("Built-in"), true, true}};
    EXPECT_FALSE(DisplaysSettingsModel::effectivePreferences(MemorySettingsStore(), withNotch).pillOnNonNotchByDefault);
    model.setPillByDefault(true);
    EXPECT_TRUE(DisplaysSettingsModel::effectivePreferences(settings, withNotch).pillOnNonNotchByDefault);
}

// Automatic removes the display's entry, pill and off store it; the entries of displays
// that are not connected stay.
TEST_F(DisplaysSettingsTest, ChoosingAModeWritesOnlyThatDisplaysEntry) {
    settings.setValue(key(D::displayModes), QStringLiteral("display-gone=off"));
    screens.setScreens({screen(QStringLiteral("HDMI-1")), screen(QStringLiteral("VIRTUAL1"))});
    model.formShown();
    model.chooseMode(QStringLiteral("display-VIRTUAL1"), QStringLiteral("off"));
    EXPECT_EQ(settings.stringValue(key(D::displayModes)), QStringLiteral("display-VIRTUAL1=off;display-gone=off"));
    EXPECT_EQ(row(1).value(QStringLiteral("mode")), QStringLiteral("off"));
    EXPECT_EQ(row(1).value(QStringLiteral("kindLine")), QStringLiteral("External · Off"));
    model.chooseMode(QStringLiteral("display-HDMI-1"), QStringLiteral("pill"));
    EXPECT_EQ(settings.stringValue(key(D::displayModes)),
              QStringLiteral("display-HDMI-1=pill;display-VIRTUAL1=off;display-gone=off"));
    model.chooseMode(QStringLiteral("display-VIRTUAL1"), QStringLiteral("automatic"));
    EXPECT_EQ(settings.stringValue(key(D::displayModes)), QStringLiteral("display-HDMI-1=pill;display-gone=off"));
    // An unknown mode or an empty id writes nothing; the pill default is never written.
    model.chooseMode(QStringLiteral("display-HDMI-1"), QStringLiteral("Off"));
    model.chooseMode(QString(), QStringLiteral("off"));
    EXPECT_EQ(settings.stringValue(key(D::displayModes)), QStringLiteral("display-HDMI-1=pill;display-gone=off"));
    EXPECT_FALSE(settings.hasStoredValue(key(D::enableOnNonNotchDisplays)));
}

}  // namespace
}  // namespace orbly::test
