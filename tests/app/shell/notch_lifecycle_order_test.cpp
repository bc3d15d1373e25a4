/*
 * Checks the exact sequence of service calls through construction, start and teardown of a
 * NotchController. The fakes hold a reference to the same CallLog and write down the calls whose
 * order matters here; their other overrides do nothing, so they leave no trace in the lists.
 * recordingServices hands the fakes to the controller, and the test clears the log between phases
 * so that each list covers one phase. The gate also keeps real state and reports changes, because
 * now playing is started as a result of its first pass.
 */
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/feature_hub.h"
#include "app/shell/notch_services.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Services and a feature that note each start, stop and flush into one log, so the order
// in which the controller starts and tears down everything is visible as one list.
struct Shelf : ShelfStore {
    explicit Shelf(CallLog& log) : log(log) {}
    std::set<QString> itemPaths() const override { return {}; }
    void save() override { log.add(QStringLiteral("shelf.save")); }
    // A reference shared by the fakes, not a copy: separate logs would lose the order between
    // services. It must be alive for every logged call.
    CallLog& log;
};

struct Battery : BatteryMonitor {
    explicit Battery(CallLog& log) : log(log) {}
    void start() override { log.add(QStringLiteral("battery.start")); }
    // No reading is available, so start() has to get by without a battery level.
    std::optional<BatterySnapshot> readSnapshot() const override { return std::nullopt; }
    CallLog& log;
};

struct NowPlaying : NowPlayingService {
    explicit NowPlaying(CallLog& log) : log(log) {}
    void start() override { log.add(QStringLiteral("nowPlaying.start")); }
    void stop() override { log.add(QStringLiteral("nowPlaying.stop")); }
    // This and the three overrides below are silent, so the service appears in the lists just by
    // its start and stop.
    void setActive(bool) override {}
    void markInactive() override {}
    void applyProviderState() override {}
    void updateResyncTimer() override {}
    CallLog& log;
};

struct Timers : TimerService {
    explicit Timers(CallLog& log) : log(log) {}
    void checkDue() override {}
    // Logged because teardown has to flush the timers, and its place as the last step is part of
    // the expected order.
    void flush() override { log.add(QStringLiteral("timers.flush")); }
    CallLog& log;
};

struct Clipboard : ClipboardService {
    explicit Clipboard(CallLog& log) : log(log) {}
    void applyPreferences(bool, bool, ClipboardRetention, bool) override {}
    void shutdown() override { log.add(QStringLiteral("clipboard.shutdown")); }
    void resetFilter() override {}
    CallLog& log;
};

struct Scratchpad : ScratchpadStore {
    explicit Scratchpad(CallLog& log) : log(log) {}
    void flush() override { log.add(QStringLiteral("scratchpad.flush")); }
    CallLog& log;
};

struct Center : LiveActivityCenter {
    explicit Center(CallLog& log) : log(log) {}
    bool minimal() const override { return false; }
    void setMinimal(bool) override {}
    void setJarSources(const std::set<ActivitySource>&) override {}
    void start() override { log.add(QStringLiteral("center.start")); }
    void stop() override { log.add(QStringLiteral("center.stop")); }
    void applySettings() override {}
    void publishEars() override {}
    void republishEars() override {}
    void handlePowerTransition(const PowerTransitionEvent&) override {}
    // Not a start, but logged all the same: it is the one call expected while the controller is
    // being constructed.
    void attachModel(NotchViewModel&) override { log.add(QStringLiteral("center.attachModel")); }
    CallLog& log;
};

struct Basket : BasketController {
    explicit Basket(CallLog& log) : log(log) {}
    // Reports a hidden basket, yet the teardown list contains basket.hide: the controller hides it
    // without depending on this answer.
    bool isShown() const override { return false; }
    void hide() override { log.add(QStringLiteral("basket.hide")); }
    CallLog& log;
};

struct Screenshots : ScreenshotStager {
    explicit Screenshots(CallLog& log) : log(log) {}
    void start() override { log.add(QStringLiteral("screenshots.start")); }
    void stop() override { log.add(QStringLiteral("screenshots.stop")); }
    CallLog& log;
};

struct KeepAwake : KeepAwakeService {
    explicit KeepAwake(CallLog& log) : log(log) {}
    // A default state, and teardown is still expected to call turnOff.
    KeepAwakeState state() const override { return {}; }
    void turnOff() override { log.add(QStringLiteral("keepAwake.turnOff")); }
    CallLog& log;
};

// The one fake with working logic: the controller's reaction to the gate goes through update() and
// onChange(), so an empty version would leave now playing out of the start list.
struct Gate : ActivityGate {
    explicit Gate(CallLog& log) : log(log) {}
    ActivityGateState state() const override { return state_; }
    void update(const std::function<void(ActivityGateState&)>& change) override {
        // The change is made on a copy, so the old state is still there to compare with. An update
        // that alters nothing stays silent.
        ActivityGateState next = state_;
        change(next);
        if (!(next == state_)) {
            // Stored before onChange() runs, so a handler that calls state() sees the new value.
            state_ = next;
            onChange();
        }
    }
    void start() override { log.add(QStringLiteral("gate.start")); }
    void stop() override { log.add(QStringLiteral("gate.stop")); }
    CallLog& log;
    ActivityGateState state_;
};

struct Feature : NotchFeature {
    explicit Feature(CallLog& log) : log(log) {}
    // Belongs to no jar, and the start list still expects it to be switched on.
    std::optional<Jar> jar() const override { return std::nullopt; }
    void attach(const FeatureEnvironment&) override { log.add(QStringLiteral("feature.attach")); }
    void detach() override { log.add(QStringLiteral("feature.detach")); }
    // Both directions are logged under different names, so the lists can tell switching on from
    // switching off.
    void setEnabled(bool on) override { log.add(on ? QStringLiteral("feature.on") : QStringLiteral("feature.off")); }
    void systemWillSleep() override {}
    CallLog& log;
};

// Builds the full set of fakes. Ownership passes to the caller with the returned value, while the
// log and the bus are borrowed and stay with the test.
NotchServices recordingServices(CallLog& log, FeatureBus& bus) {
    NotchServices services;
    services.shelf = std::make_unique<Shelf>(log);
    services.battery = std::make_unique<Battery>(log);
    services.nowPlaying = std::make_unique<NowPlaying>(log);
    services.timers = std::make_unique<Timers>(log);
    services.clipboard = std::make_unique<Clipboard>(log);
    services.scratchpad = std::make_unique<Scratchpad>(log);
    services.center = std::make_unique<Center>(log);
    std::vector<std::unique_ptr<NotchFeature>> features;
    // Added with push_back because a vector of unique_ptr cannot be filled from an initializer
    // list, which would copy its elements.
    features.push_back(std::make_unique<Feature>(log));
    services.features = std::make_unique<FeatureHub>(std::move(features), bus);
    services.basket = std::make_unique<Basket>(log);
    services.screenshots = std::make_unique<Screenshots>(log);
    services.keepAwake = std::make_unique<KeepAwake>(log);
    services.activityGate = std::make_unique<Gate>(log);
    return services;
}

TEST(NotchLifecycleOrder, ConstructionStartAndTeardownRunInTheirFixedOrder) {
    // Outlives the controller, whose feature hub reads it.
    FeatureBus bus;
    // Locals are destroyed in reverse order, so declaring the fixture after the bus means the
    // controller goes first.
    ShellFixture f;
    CallLog log;
    // make() constructs without starting, so the calls of the constructor can be checked on their
    // own.
    NotchController& controller = f.make(recordingServices(log, bus));
    // Construction hands the centre the model and starts nothing.
    EXPECT_EQ(log.calls, std::vector<QString>{QStringLiteral("center.attachModel")});

    log.calls.clear();
    controller.start();
    // Runs what start() has posted to the event loop, so the list is read when it is complete.
    QCoreApplication::processEvents();
    // The standard jars want now playing, so the gate's first pass starts it.
    const std::vector<QString> started{
        QStringLiteral("battery.start"),     QStringLiteral("center.start"),   QStringLiteral("gate.start"),
        QStringLiteral("nowPlaying.start"), QStringLiteral("screenshots.start"), QStringLiteral("feature.attach"),
        QStringLiteral("feature.on"),
    };
    // Whole lists are compared: a missing, extra or swapped call fails the test.
    EXPECT_EQ(log.calls, started);

    log.calls.clear();
    controller.teardown();
    // The feature goes first, switched off and then detached, the reverse of attach and on at the
    // start. Saving and flushing come after the stops, so the activity that could still change
    // data has ended.
    const std::vector<QString> tornDown{
        QStringLiteral("feature.off"),       QStringLiteral("feature.detach"), QStringLiteral("nowPlaying.stop"),
        QStringLiteral("gate.stop"),         QStringLiteral("keepAwake.turnOff"), QStringLiteral("center.stop"),
        QStringLiteral("basket.hide"),       QStringLiteral("screenshots.stop"), QStringLiteral("shelf.save"),
        QStringLiteral("clipboard.shutdown"), QStringLiteral("scratchpad.flush"), QStringLiteral("timers.flush"),
    };
    // Read without running the event loop: each of these steps must be done by the time teardown()
    // returns.
    EXPECT_EQ(log.calls, tornDown);
}

}  // namespace
}  // namespace orbly::test
