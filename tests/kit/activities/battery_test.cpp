/*
 * Follows a battery reading from UPower's device properties to an alert. UPowerPowerSource turns
 * the properties into a description map, BatterySnapshot parses that map, and the tracker compares
 * successive snapshots to decide whether to alert. Early tests feed each stage by hand, and the
 * last one joins the translation to the parser. The tracker remembers its last snapshot and the
 * alerts already fired, so the order of the readings in its tests matters.
 */
#include "kit/activities/battery_alert_tracker.h"
#include "kit/activities/battery_snapshot.h"
#include "kit/activities/upower_power_source.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using K = BatterySnapshot::Key;

// The percentage is the current capacity relative to the maximum, rounded: 50 of 80 is 62.5, so
// 63. With a missing, zero or infinite maximum the current value counts as the percentage itself.
// The result is kept within 0..100.
TEST(BatterySnapshot, FromPowerSource) {
    struct Case {
        QVariantMap description;
        std::optional<std::int64_t> percent;
    };
    // A capacity of the wrong type rejects the reading, but a wrongly typed type or presence entry
    // is ignored, so 7 and "no" still give 57. The number 0 does count as not present. The value 1
    // << 63 does not fit a signed 64-bit integer and has to end at 100 rather than turn negative.
    const Case cases[] = {
        {{{K::currentCapacity, 57}}, 57},
        {{{K::currentCapacity, 50}, {K::maxCapacity, 80}}, 63},
        {{{K::currentCapacity, 73}, {K::maxCapacity, 0}}, 73},
        {{{K::currentCapacity, 150}}, 100},
        {{{K::currentCapacity, -4}}, 0},
        {{{K::currentCapacity, 57.9}}, 57},
        {{{K::currentCapacity, qulonglong(1) << 63}}, 100},
        {{{K::currentCapacity, std::numeric_limits<double>::quiet_NaN()}}, 0},
        {{{K::currentCapacity, 40}, {K::maxCapacity, std::numeric_limits<double>::infinity()}}, 40},
        {{{K::type, QStringLiteral("UPS")}, {K::currentCapacity, 57}}, std::nullopt},
        {{{K::type, 7}, {K::currentCapacity, 57}}, 57},
        {{{K::type, QString(K::internalBattery)}, {K::currentCapacity, 57}}, 57},
        {{{K::isPresent, false}, {K::currentCapacity, 57}}, std::nullopt},
        {{{K::isPresent, 0}, {K::currentCapacity, 57}}, std::nullopt},
        {{{K::isPresent, QStringLiteral("no")}, {K::currentCapacity, 57}}, 57},
        {{{K::currentCapacity, QStringLiteral("57")}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto snapshot = BatterySnapshot::fromPowerSource(c.description);
        // This has to stop the test on a mismatch, because the comparison below dereferences the
        // expected percent whenever a snapshot exists.
        ASSERT_EQ(snapshot.has_value(), c.percent.has_value()) << QVariant(c.description).toString().toStdString();
        if (snapshot) {
            EXPECT_EQ(snapshot->percent, *c.percent);
        }
    }

    // Numbers serve as flags, so 1 means charging. A negative time means unknown and becomes
    // nullopt, and 35.7 minutes are cut to 35.
    const auto full = BatterySnapshot::fromPowerSource({{K::currentCapacity, 80},
                                                        {K::powerSourceState, QString(K::acPower)},
                                                        {K::isCharging, 1},
                                                        {K::isCharged, false},
                                                        {K::timeToEmpty, -1},
                                                        {K::timeToFullCharge, 35.7}});
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (BatterySnapshot{80, true, true, false, std::nullopt, 35}));
    // Flags left out of the map read as false, and a time left out reads as nullopt.
    const auto onBattery = BatterySnapshot::fromPowerSource(
        {{K::currentCapacity, 80}, {K::powerSourceState, QStringLiteral("Battery Power")}, {K::timeToEmpty, 95}});
    EXPECT_EQ(*onBattery, (BatterySnapshot{80, false, false, false, 95, std::nullopt}));
}

// Charging simply follows the plug here. The charged flag is separate so that a test can report a
// full battery below 100 %.
BatterySnapshot reading(std::int64_t percent, bool pluggedIn, bool charged = false) {
    return BatterySnapshot{percent, pluggedIn, pluggedIn, charged, std::nullopt, std::nullopt};
}

// A transition needs two readings whose plug state differs. A falling percentage is none, and
// neither is a first reading that is already plugged in.
TEST(PowerTransition, Between) {
    EXPECT_EQ(powerTransitionBetween(reading(50, false), reading(50, true)), PowerTransition::chargerConnected);
    EXPECT_EQ(powerTransitionBetween(reading(50, true), reading(50, false)), PowerTransition::chargerDisconnected);
    EXPECT_FALSE(powerTransitionBetween(reading(50, true), reading(40, true)));
    EXPECT_FALSE(powerTransitionBetween(std::nullopt, reading(40, true)));
}

struct Step {
    BatterySnapshot snapshot;
    std::optional<BatteryAlertKind> alert;
};

// The tracker is passed by reference because each step builds on the state the previous one left.
// The last snapshot is checked after every step, including those without an alert, since the next
// comparison starts from it.
void run(BatteryAlertTracker& tracker, std::initializer_list<Step> steps) {
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(tracker.update(step.snapshot), step.alert) << "step " << index << " at " << step.snapshot.percent;
        EXPECT_EQ(tracker.last, step.snapshot);
        ++index;
    }
}

// Reaching a level is enough: 20 fires low and 10 fires critical. Readings further down, such as
// 15 and 9, do not repeat the alert.
TEST(BatteryAlertTracker, LowAndCriticalOnBattery) {
    BatteryAlertTracker tracker(BatteryAlertSettings(false, 100, true, 20, 10));
    run(tracker, {{reading(25, false), std::nullopt},
                  {reading(21, false), std::nullopt},
                  {reading(20, false), BatteryAlertKind::low},
                  {reading(15, false), std::nullopt},
                  {reading(10, false), BatteryAlertKind::critical},
                  {reading(9, false), std::nullopt}});

    // A drop from 25 to 8 passes both levels at once. One critical alert results, and the low
    // alert does not follow later at 7.
    BatteryAlertTracker jump(BatteryAlertSettings(false, 100, true, 20, 10));
    run(jump, {{reading(25, false), std::nullopt}, {reading(8, false), BatteryAlertKind::critical},
               {reading(7, false), std::nullopt}});

    // Switching low alerts off silences the critical level as well.
    BatteryAlertTracker off(BatteryAlertSettings(true, 100, false, 20, 10));
    run(off, {{reading(25, false), std::nullopt}, {reading(8, false), std::nullopt}});
}

// The alert needs two plugged-in readings with the level reached between them: 78 to 80 fires, and
// 81 stays silent. After unplugging, a later rise from 79 to 80 on the charger fires again.
TEST(BatteryAlertTracker, FullChargeOncePerCharge) {
    BatteryAlertTracker tracker(BatteryAlertSettings(true, 80, false, 20, 10));
    run(tracker, {{reading(78, true), std::nullopt},
                  {reading(80, true), BatteryAlertKind::full},
                  {reading(81, true), std::nullopt},
                  {reading(81, false), std::nullopt},
                  {reading(79, false), std::nullopt},
                  // Plugging in together with the reading never fires.
                  {reading(80, true), std::nullopt},
                  {reading(79, true), std::nullopt},
                  {reading(80, true), BatteryAlertKind::full}});

    // With the level at 100, the charged flag counts as full even at 99 %, and the later 100 does
    // not fire a second time.
    BatteryAlertTracker hundred(BatteryAlertSettings(true, 100, false, 20, 10));
    run(hundred, {{reading(99, true), std::nullopt}, {reading(99, true, true), BatteryAlertKind::full},
                  {reading(100, true, true), std::nullopt}});
}

// A missing reading clears both the last snapshot and the fired alerts, so nothing before it can
// affect what comes after.
TEST(BatteryAlertTracker, AbsentReadingStartsOver) {
    BatteryAlertTracker tracker(BatteryAlertSettings(false, 100, true, 20, 10));
    EXPECT_FALSE(tracker.update(reading(21, false)));
    EXPECT_FALSE(tracker.update(std::nullopt));
    EXPECT_FALSE(tracker.last);
    EXPECT_TRUE(tracker.fired.empty());
    // A first reading again: no alert even though it is below the low level.
    EXPECT_FALSE(tracker.update(reading(19, false)));
    // Settings can change while the tracker runs, and the next update uses them: 19 is above the
    // new level 15, so arriving at 15 is a crossing.
    tracker.settings.lowLevel = 15;
    EXPECT_EQ(tracker.update(reading(15, false)), BatteryAlertKind::low);
}

// UPower reports type and state as unsigned numbers: type 2 is a battery and 3 a UPS; state 1 is
// charging, 2 discharging and 4 fully charged. Times are in seconds.
TEST(UPowerPowerSource, TranslatesDeviceProperties) {
    using P = UPowerPowerSource::Property;
    const QVariantMap laptop{{P::type, 2u},          {P::powerSupply, true}, {P::isPresent, true},
                             {P::percentage, 57.5},  {P::state, 2u},         {P::timeToEmpty, qlonglong(5430)},
                             {P::timeToFull, qlonglong(0)}};
    // The translation rounds where the parser would cut: 57.5 becomes 58, and 5430 s is 90.5
    // minutes, so 91. A time to full of 0 means unknown.
    const QVariantMap description = UPowerPowerSource::description(laptop, true);
    EXPECT_EQ(description.value(K::type), QString(K::internalBattery));
    EXPECT_EQ(description.value(K::powerSourceState), "Battery Power");
    EXPECT_EQ(BatterySnapshot::fromPowerSource(description), (BatterySnapshot{58, false, false, false, 91, std::nullopt}));

    QVariantMap charging = laptop;
    charging.insert(P::state, 1u);
    charging.insert(P::timeToFull, qlonglong(1200));
    // Without the second argument the plug state is taken from the device state, so charging
    // implies plugged in. The 91 is left over from the copied map, and 1200 s are 20 minutes.
    EXPECT_EQ(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(charging, std::nullopt)),
              (BatterySnapshot{58, true, true, false, 91, 20}));

    QVariantMap full = laptop;
    full.insert(P::state, 4u);
    full.insert(P::percentage, 100.0);
    EXPECT_EQ(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(full, false)),
              (BatterySnapshot{100, false, true, true, 91, std::nullopt}));

    // Each copy below changes one property of the working laptop map, so the missing snapshot can
    // be traced to that property. A mouse has a battery too, but it does not supply the computer.
    QVariantMap mouse = laptop;
    mouse.insert(P::powerSupply, false);
    EXPECT_FALSE(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(mouse, true)));
    QVariantMap ups = laptop;
    ups.insert(P::type, 3u);
    EXPECT_FALSE(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(ups, true)));
    QVariantMap absent = laptop;
    absent.insert(P::isPresent, false);
    EXPECT_FALSE(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(absent, true)));
    QVariantMap broken = laptop;
    broken.insert(P::percentage, QStringLiteral("57"));
    EXPECT_FALSE(BatterySnapshot::fromPowerSource(UPowerPowerSource::description(broken, true)));
}

}  // namespace
}  // namespace orbly
