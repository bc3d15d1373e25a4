/*
 * Checks launch at login, the hover delay, minimal mode and the gesture settings. Tests of the
 * model alone build a GeneralSettingsModel over the fixture's store and a FakeLoginItem whose
 * status and failure they set beforehand. Tests of the view call loadGeneral, click items, and
 * read both the items and the store. Two of these use a real XdgAutostartLoginItem in a temporary
 * folder, so that the desktop entry and the error text come from actual file work.
 */
#include "tests/app/settings/settings_fixture.h"

#include "tests/support/temp_dir.h"

#include <QColor>

#include <cerrno>
#include <cstring>

namespace orbly::test {
namespace {

using Status = platform::LoginItem::Status;

class GeneralSettingsTest : public GeneralSettingsFixture {};

TEST_F(GeneralSettingsTest, LaunchAtLoginEndsShowingTheRealStatus) {
    // An error is shown as the operation, the path in brackets and the system's text for the code,
    // as the loginError check below spells out.
    const FileError refused{"open", EACCES, "/home/u/.config/autostart/.app.corvana.orbly.desktop.tmp"};
    const struct {
        const char* what;
        Status start;
        std::optional<FileError> failure;
        bool wanted;
        // The counts include refused calls, so a refused registration still counts as one. Both
        // are zero when the wanted state already holds.
        int registers;
        int unregisters;
        bool shown;
        bool error;
    } cases[] = {
        {"on", Status::notRegistered, std::nullopt, true, 1, 0, true, false},
        {"on when already on registers nothing", Status::enabled, std::nullopt, true, 0, 0, true, false},
        {"off", Status::enabled, std::nullopt, false, 0, 1, false, false},
        {"off when already off", Status::notRegistered, std::nullopt, false, 0, 0, false, false},
        {"a refused registration falls back to off", Status::notRegistered, refused, true, 1, 0, false, true},
        {"a refused removal stays on", Status::enabled, refused, false, 0, 1, true, true},
    };
    for (const auto& c : cases) {
        platform::FakeLoginItem item;
        item.current = c.start;
        item.failure = c.failure;
        GeneralSettingsModel model(settings, item);
        model.setLaunchAtLogin(c.wanted);
        EXPECT_EQ(item.registerCalls, c.registers) << c.what;
        EXPECT_EQ(item.unregisterCalls, c.unregisters) << c.what;
        // What is shown is the item's status after the attempt, not the wish: the refused removal
        // asked for off and still shows on.
        EXPECT_EQ(model.launchAtLogin(), c.shown) << c.what;
        EXPECT_EQ(model.loginError(),
                  c.error ? QStringLiteral("open(/home/u/.config/autostart/.app.corvana.orbly.desktop.tmp): ") +
                                QString::fromLocal8Bit(std::strerror(EACCES))
                          : QString())
            << c.what;
    }
}

TEST_F(GeneralSettingsTest, ANeedlessChangeClearsAnEarlierErrorAndShowingTheFormRereads) {
    platform::FakeLoginItem item;
    item.failure = FileError{"rename", EROFS, "/x"};
    GeneralSettingsModel model(settings, item);
    model.setLaunchAtLogin(true);
    EXPECT_FALSE(model.loginError().isEmpty());
    // The item turns enabled behind the model's back, so the wish for on already holds:
    // registerCalls stays at 1 from the refused attempt, and the old error still has to go.
    item.failure.reset();
    item.current = Status::enabled;
    model.setLaunchAtLogin(true);
    EXPECT_EQ(item.registerCalls, 1);
    EXPECT_TRUE(model.loginError().isEmpty());
    EXPECT_TRUE(model.launchAtLogin());
    // Removed outside the app: the next showing of the form says so.
    item.current = Status::notRegistered;
    // The model keeps the status it last read, so the outside change goes unnoticed until
    // formShown reads it again.
    EXPECT_TRUE(model.launchAtLogin());
    model.formShown();
    EXPECT_FALSE(model.launchAtLogin());
}

// The switch in the view against the real autostart entry in a private config folder.
TEST_F(GeneralSettingsTest, TheSwitchWritesAndRemovesTheAutostartEntry) {
    orbly::testing::TempDir dir;
    const auto file = dir / "autostart" / "app.corvana.orbly.desktop";
    platform::XdgAutostartLoginItem login(file, QStringLiteral("/opt/Orbly/bin/Orbly"));
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    QQuickItem* toggle = item("launchAtLoginToggle");
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_FALSE(shown("loginError"));

    click(toggle);
    EXPECT_TRUE(toggle->property("checked").toBool());
    // The newlines on both sides pin the whole line, so an added argument or a longer path would
    // fail.
    EXPECT_NE(orbly::testing::readBytes(file).find("\nExec=/opt/Orbly/bin/Orbly\n"), std::string::npos);
    click(toggle);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(GeneralSettingsTest, AFailureShowsTheSystemsTextInRed) {
    orbly::testing::TempDir dir;
    FileOps ops = FileOps::system();
    ops.open = [](const char*, int, mode_t) {
        // Keeps the contract of open, errno set and then -1 returned, because the text shown to
        // the user comes from errno.
        errno = EACCES;
        return -1;
    };
    platform::XdgAutostartLoginItem login(dir / "autostart" / "app.corvana.orbly.desktop",
                                          QStringLiteral("/usr/bin/Orbly"), ops);
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    click("launchAtLoginToggle");
    EXPECT_FALSE(item("launchAtLoginToggle")->property("checked").toBool());
    ASSERT_TRUE(shown("loginError"));
    // Only the two ends are compared, since the path between them lies in a temporary folder.
    EXPECT_TRUE(text("loginError").startsWith(QStringLiteral("open(")));
    EXPECT_TRUE(text("loginError").endsWith(QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_EQ(item("loginError")->property("color").value<QColor>(), QColor(Qt::red));
}

TEST_F(GeneralSettingsTest, HoverDelayStaysOnTheSlidersStepsAndReadsInMilliseconds) {
    platform::FakeLoginItem login;
    GeneralSettingsModel model(settings, login);
    // Values end on steps of 0.05 within 0 to 1. 0.33 is 6.6 steps and goes to 7, giving 0.35;
    // 0.125 is 2.5 steps and goes up to 3, giving 0.15; 1.7 and -0.3 stop at the ends.
    const struct {
        double set;
        double stored;
        const char* text;
    } cases[] = {
        {0.2, 0.2, "200 ms"}, {0.33, 0.35, "350 ms"}, {0.125, 0.15, "150 ms"},
        {1.7, 1.0, "1,000 ms"}, {-0.3, 0.0, "0 ms"},
    };
    for (const auto& c : cases) {
        model.setHoverDelay(c.set);
        // The comparison is exact. A step count times 0.05 would not pass for 0.35, since 7 * 0.05
        // comes out as 0.35000000000000003 in doubles.
        EXPECT_EQ(settings.doubleValue(QStringLiteral("hoverDelay")), c.stored) << c.set;
        EXPECT_EQ(model.hoverDelayText(), QString::fromUtf8(c.text)) << c.set;
    }
    // NaN fails both comparisons of a plain clamp and would pass through it; the model has to
    // store 0 instead.
    model.setHoverDelay(std::nan(""));
    EXPECT_EQ(settings.doubleValue(QStringLiteral("hoverDelay")), 0.0);
    // Whole milliseconds, halves away from zero.
    EXPECT_EQ(GeneralSettingsModel::hoverDelayText(0.0625), QStringLiteral("63 ms"));
    // 62.5 ms gives 63 and 0.5 ms gives 1, where rounding halves to even would give 62 and 0.
    EXPECT_EQ(GeneralSettingsModel::hoverDelayText(0.0005), QStringLiteral("1 ms"));
}

TEST_F(GeneralSettingsTest, MinimalModeDisablesHoveringButKeepsItsValues) {
    platform::FakeLoginItem login;
    settings.setValue(QStringLiteral("hoverDelay"), 0.2);
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    EXPECT_EQ(text("hoverDelayText"), QStringLiteral("200 ms"));
    QQuickItem* slider = item("hoverDelaySlider");
    EXPECT_DOUBLE_EQ(slider->property("from").toDouble(), 0);
    EXPECT_DOUBLE_EQ(slider->property("to").toDouble(), 1);
    EXPECT_DOUBLE_EQ(slider->property("stepSize").toDouble(), 0.05);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_TRUE(item("smartHoverToggle")->isEnabled());
    EXPECT_TRUE(shown("minimalCaption"));

    click("minimalToggle");
    EXPECT_TRUE(settings.boolValue(QStringLiteral("minimalMode")));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(item("smartHoverToggle")->isEnabled());
    EXPECT_TRUE(item("fullScreenToggle")->isEnabled());
    EXPECT_TRUE(shown("minimalCaption"));
    // Minimal mode only disables the controls; the delay and the hover switch keep their stored
    // values for when it ends.
    EXPECT_DOUBLE_EQ(settings.doubleValue(QStringLiteral("hoverDelay")), 0.2);
    EXPECT_TRUE(settings.boolValue(QStringLiteral("hoverIntent")));
    // A disabled switch takes no click.
    click("smartHoverToggle");
    EXPECT_TRUE(settings.boolValue(QStringLiteral("hoverIntent")));
}

TEST_F(GeneralSettingsTest, GesturesAndTheSwipeModeAreStored) {
    platform::FakeLoginItem login;
    ASSERT_TRUE(loadGeneral(login)) << fixture.errors().toStdString();
    QObject* box = fixture.find(QStringLiteral("swipeModePicker"))->findChild<QObject*>(QStringLiteral("pickerBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("currentIndex").toInt(), 0);
    EXPECT_EQ(box->property("currentText").toString(), QStringLiteral("Next / previous track"));
    ASSERT_TRUE(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1)));
    fixture.settle();
    EXPECT_EQ(settings.stringValue(QStringLiteral("swipeSeekMode")), QStringLiteral("seek"));
    EXPECT_EQ(box->property("currentText").toString(), QStringLiteral("Seek ±10 seconds"));

    click("jiggleToggle");
    EXPECT_FALSE(settings.boolValue(QStringLiteral("jiggleBasket")));
    click("swipeToggle");
    EXPECT_FALSE(settings.boolValue(QStringLiteral("swipeToOpen")));
    click("fullScreenToggle");
    EXPECT_FALSE(settings.boolValue(QStringLiteral("hideInFullScreen")));
    EXPECT_EQ(text("recorderLabel"), QStringLiteral("Ctrl+Alt+N"));
    // No haptics on this desktop: the switch is not there and the key is left alone.
    EXPECT_EQ(fixture.find(QStringLiteral("hapticsToggle")), nullptr);
    // hasStoredValue tells a written key from one that falls back to its default, which reading
    // the value could not.
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("haptics")));
}

}  // namespace
}  // namespace orbly::test
