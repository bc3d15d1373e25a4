/*
 * Makes one round trip through a real settings file: both models edit a first store, which is
 * flushed, the raw JSON is checked, and a second store on the same path feeds fresh models that
 * must show the same choices. One fake screen service serves both halves, so the stored display id
 * still matches a row after the restart. XDG_CONFIG_HOME is set before the default path is asked
 * for and put back at the end.
 */
#include "app/settings/displays_settings_model.h"
#include "app/settings/jars_settings_model.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/screens/screen_service.h"
#include "platform/settings/file_settings_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The Jars and Displays tabs write the app's settings file in a temporary
// XDG_CONFIG_HOME, and a fresh start reads back what they wrote.
TEST(JarsAndDisplaysStore, TheLayoutAndADisplayModeRoundTripThroughTheSettingsFile) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // A null array means the variable was unset, an empty one that it was set to nothing; the last
    // step needs that difference.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const std::filesystem::path file = platform::FileSettingsStore::defaultPath();
    EXPECT_EQ(QString::fromStdString(file.string()), config.path() + QStringLiteral("/Orbly/settings.json"));

    platform::FakeScreenService screens;
    platform::ScreenInfo second;
    second.id = QStringLiteral("display-orbly-right");
    second.name = QStringLiteral("orbly-right");
    platform::ScreenInfo first;
    first.id = QStringLiteral("display-orbly-left");
    first.name = QStringLiteral("orbly-left");
    screens.setScreens({first, second});
    {
        // The models are declared after the store, so the closing brace destroys them before it.
        platform::FileSettingsStore settings(file);
        settings.registerDefaults(OrblyDefaults::registrationDefaults());
        JarsSettingsModel jars(settings);
        DisplaysSettingsModel displays(settings, screens);
        displays.formShown();
        // Row 4 of the default order is timers, after home, shelf, clipboard and calendar, so the
        // stored text then begins with timers and home.
        jars.move({4}, 0);
        displays.chooseMode(QStringLiteral("display-orbly-right"), QStringLiteral("off"));
        ASSERT_TRUE(settings.flush());
    }
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("\"displayModes\" : \"display-orbly-right=off\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"jarLayout\" : \"timers:111,home:111,")) << text.toStdString();

    platform::FileSettingsStore reopened(file);
    reopened.registerDefaults(OrblyDefaults::registrationDefaults());
    const JarsSettingsModel jars(reopened);
    EXPECT_EQ(jars.openOnOptions().front().toMap().value(QStringLiteral("raw")), QStringLiteral("timers"));
    DisplaysSettingsModel displays(reopened, screens);
    displays.formShown();
    EXPECT_EQ(displays.rows().value(1).toMap().value(QStringLiteral("mode")), QStringLiteral("off"));

    if (previous.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", previous);
    }
}

}  // namespace
}  // namespace orbly::test
