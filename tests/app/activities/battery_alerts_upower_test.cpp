/*
 * Runs the notch's low-battery alerts end to end on a private bus: the mock's level changes reach
 * the real monitor, the view model hands them to the centre, and the centre's peeks land in the
 * fixture's list. The set-up swaps the fake battery feed for that monitor, so it rebuilds the
 * model and then the centre. Without a bus the test is skipped.
 */
#include "app/activities/upower_battery_monitor.h"
#include "tests/app/activities/center_fixture.h"
#include "tests/support/private_bus.h"

#include <QDBusObjectPath>

namespace orbly::testing {
namespace {

const QString upowerName = QStringLiteral("org.freedesktop.UPower");
const QString upowerRoot = QStringLiteral("/org/freedesktop/UPower");

// The centre with the notch's battery read from python3-dbusmock's UPower, as the app
// wires it.
class BatteryAlertsTest : public CenterFixture {
protected:
    void SetUp() override {
        CenterFixture::SetUp();
        if (!bus.ok()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
        mock = std::make_unique<DBusMock>(bus,
                                          QStringList{QStringLiteral("--template"), QStringLiteral("upower"),
                                                      QStringLiteral("--parameters"),
                                                      QStringLiteral("{\"OnBattery\": true}")},
                                          upowerName, upowerRoot);
        ASSERT_TRUE(mock->ok());
        device = mock->mock(upowerRoot, QStringLiteral("AddDischargingBattery"),
                            {QStringLiteral("bat0"), QStringLiteral("Battery"), 25.0, qlonglong{3600}})
                     .arguments()
                     .value(0)
                     .toString();
        ASSERT_FALSE(device.isEmpty());
        upowerBattery = std::make_unique<UPowerBatteryMonitor>(bus.connect(QStringLiteral("app")));
        upowerBattery->start();
        // The centre is attached to the old model, so it has to go before the assignment below
        // destroys that model.
        center.reset();
        model = std::make_unique<NotchViewModel>(
            NotchViewModel::Services{&shelf, upowerBattery.get(), &nowPlaying, &calendar, &timers});
        settings.replaceStoredValues({{QStringLiteral("activityBatteryLow"), true}});
        make();
    }
    void TearDown() override {
        CenterFixture::TearDown();
        // The model holds a raw pointer to upowerBattery, a member of this class that dies before
        // the base's members, so the model is dropped here.
        model.reset();
    }
    bool setLevel(int percent) {
        const QDBusMessage reply =
            mock->mock(upowerRoot, QStringLiteral("SetDeviceProperties"),
                       {QVariant::fromValue(QDBusObjectPath(device)), QVariantMap{{QStringLiteral("Percentage"), double(percent)}}});
        // The new level arrives as a signal after the reply, so success means the monitor's own
        // snapshot shows it.
        return reply.type() == QDBusMessage::ReplyMessage &&
               waitUntil([&] { return upowerBattery->snapshot() && upowerBattery->snapshot()->percent == percent; });
    }

    PrivateBus bus;
    std::unique_ptr<DBusMock> mock;
    QString device;
    std::unique_ptr<UPowerBatteryMonitor> upowerBattery;
};

TEST_F(BatteryAlertsTest, ADrainingBatteryPeeksLowAtTwentyAndCriticalAtTen) {
    startWith({});
    ASSERT_TRUE(upowerBattery->snapshot());
    EXPECT_EQ(upowerBattery->snapshot()->percent, 25);
    for (const int percent : {21, 20, 15, 10}) {
        // Settling after each level lets the centre see it alone: 21 is still above the threshold,
        // 20 peeks low, 15 adds nothing, 10 peeks critical.
        ASSERT_TRUE(setLevel(percent)) << percent;
        settle();
    }
    std::vector<LiveActivity> shown;
    for (const Peek& peek : peeks) {
        shown.push_back(peek.activity);
    }
    EXPECT_EQ(shown, (std::vector<LiveActivity>{LiveActivity::BatteryAlert{20, BatteryAlertKind::low},
                                                LiveActivity::BatteryAlert{10, BatteryAlertKind::critical}}));
}

}  // namespace
}  // namespace orbly::testing
