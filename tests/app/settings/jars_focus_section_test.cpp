/*
 * Loads the Jars form with a focus model behind it and checks two controls of the focus section:
 * they start from the defaults, write the store when clicked and then show what was written. Both
 * models share the inherited store, so a test can check a click there directly.
 */
#include "app/productivity/focus_settings_model.h"
#include "app/settings/jars_settings_model.h"
#include "kit/timers/timer_settings.h"
#include "tests/app/settings/settings_fixture.h"

namespace orbly::test {
namespace {

// The Jars tab places the focus cycle's section last, over the same store.
class JarsFocusSectionTest : public GeneralSettingsFixture {
protected:
    void SetUp() override {
        GeneralSettingsFixture::SetUp();
        makeModels(login);
        corvana::prepareEngine(fixture.engine());
    }
    platform::FakeLoginItem login;
    // The inherited store exists before this member is built, and jars owns the focus model it is
    // given.
    JarsSettingsModel jars{settings, std::make_unique<FocusSettingsModel>(settings)};
};

TEST_F(JarsFocusSectionTest, TheStepperAndTheMeetingSwitchWriteTheStore) {
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/JarsSettingsView.qml")),
                             {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&jars)},
                              {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder.get())},
                              {QStringLiteral("width"), 540}}))
        << fixture.errors().toStdString();
    // The section sits at the end of the form, so the window is made tall before anything in it is
    // clicked.
    fixture.window()->resize(540, 1800);
    fixture.settle(20);
    QQuickItem* section = item("focusSettingsSection");
    ASSERT_NE(section, nullptr);
    // Below the Extras section.
    EXPECT_GT(section->mapToScene({}).y(), item("extrasSection")->mapToScene({}).y());

    QQuickItem* sessions = item("stepper_sessions");
    ASSERT_NE(sessions, nullptr);
    EXPECT_EQ(sessions->property("valueText").toString(), QStringLiteral("4 sessions"));
    click("stepper_sessions_minus");
    // One step down from the default of 4 gives 3, stored as a 64-bit integer.
    EXPECT_EQ(settings.storedValue(TimerSettingsKeys::focusSessionsPerCycle), QVariant(qint64(3)));
    EXPECT_EQ(sessions->property("valueText").toString(), QStringLiteral("3 sessions"));

    EXPECT_TRUE(item("meetingUntilEndToggle")->property("checked").toBool());
    click("meetingUntilEndToggle");
    // The stored value is read, so the default cannot hide a missing write.
    EXPECT_EQ(settings.storedValue(TimerSettingsKeys::meetingEarUntilEnd), QVariant(false));
    EXPECT_FALSE(item("meetingUntilEndToggle")->property("checked").toBool());
}

}  // namespace
}  // namespace orbly::test
