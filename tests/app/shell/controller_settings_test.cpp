/*
 * Checks how stored preferences become a ControllerSettings value, and how a running controller
 * acts on them. The reading tests go through readWith, which fills an in-memory store and reads it
 * once. The apply tests start a controller from a ShellFixture, write to its settings and look at
 * the model, the hover timing or a call log right after the write, with no event loop turn
 * between. Logging services handed over at start append to a CallLog, so calls can be counted and
 * their order compared. The lifecycle tests cover teardown, the keep-awake ears, which do need the
 * event loop, and the drop target.
 */
#include "tests/app/shell/shell_fixture.h"

#include "kit/notch/orbly_defaults.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly::test {
namespace {

// The store is prepared before the entries are written, so each entry replaces what preparation
// set up and an empty map yields the registered defaults.
ControllerSettings readWith(const QVariantMap& stored) {
    MemorySettingsStore settings;
    OrblyApp::prepare(settings, {}, std::nullopt);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        settings.setValue(it.key(), it.value());
    }
    return ControllerSettings::read(settings, {});
}

TEST(ControllerSettings, RegisteredDefaults) {
    const ControllerSettings s = readWith({});
    EXPECT_DOUBLE_EQ(s.delay, 0.15);
    EXPECT_TRUE(s.hideInFullScreen);
    EXPECT_EQ(s.defaultTab, NotchTab::home);
    EXPECT_TRUE(s.clipboardHistory);
    EXPECT_FALSE(s.clipboardPersist);
    EXPECT_EQ(s.clipboardRetention, ClipboardRetention::day);
    EXPECT_FALSE(s.minimal);
    EXPECT_TRUE(s.hoverIntent);
    EXPECT_TRUE(s.jiggleBasket);
    EXPECT_TRUE(s.swipeToOpen);
    EXPECT_EQ(s.swipeMode, SwipeSeekMode::tracks);
    EXPECT_EQ(s.hotKeys, HotKeyMap::defaults());
    EXPECT_TRUE(s.earPeek);
    EXPECT_EQ(s.panelSize, PanelSize::standard);
    EXPECT_TRUE(s.hiddenApps.bundleIDs().isEmpty());
    EXPECT_FALSE(s.showInCaptures);
    EXPECT_EQ(s.layout().expandedSize, (Size{640, 190}));
}

// An unusable value does not fail the read. An unknown defaultTab leaves the optional empty, so
// the choice is made later, when the visible tabs are known; the other named settings go back to
// their registered default.
TEST(ControllerSettings, ValuesOutsideTheirNamesFallBack) {
    struct Case {
        const char* key;
        QVariant value;
        std::function<bool(const ControllerSettings&)> check;
    };
    // Names match by exact case: "Seek" gives tracks, while "seek" is accepted. An empty hotKeys
    // string is a value of its own, a map without keys rather than the default map. In "org.a;
    // ;org.b" the blank middle entry is dropped, which leaves two IDs. A hoverDelay of 5.0 comes
    // through as stored, since reading does not limit it.
    const std::vector<Case> cases = {
        {"defaultTab", QStringLiteral("notes"), [](const auto& s) { return !s.defaultTab; }},
        {"defaultTab", QStringLiteral("Timers"), [](const auto& s) { return !s.defaultTab; }},
        {"defaultTab", QStringLiteral("scratchpad"),
         [](const auto& s) { return s.defaultTab == NotchTab::scratchpad; }},
        {"clipboardRetention", QStringLiteral("7d"),
         [](const auto& s) { return s.clipboardRetention == ClipboardRetention::week; }},
        {"clipboardRetention", QStringLiteral("30d"),
         [](const auto& s) { return s.clipboardRetention == ClipboardRetention::day; }},
        {"swipeSeekMode", QStringLiteral("seek"), [](const auto& s) { return s.swipeMode == SwipeSeekMode::seek; }},
        {"swipeSeekMode", QStringLiteral("Seek"), [](const auto& s) { return s.swipeMode == SwipeSeekMode::tracks; }},
        {"panelSize", QStringLiteral("huge"),
         [](const auto& s) { return s.panelSize == PanelSize::standard && s.layout().expandedSize == Size{640, 190}; }},
        {"panelSize", QStringLiteral("compact"),
         [](const auto& s) { return s.layout().expandedSize == Size{560, 170}; }},
        {"earPeekControls", false, [](const auto& s) { return !s.earPeek; }},
        {"hotKeys", QString(), [](const auto& s) { return s.hotKeys == HotKeyMap(); }},
        {"hiddenApps", QStringLiteral("org.a; ;org.b"),
         [](const auto& s) { return s.hiddenApps.bundleIDs() == QStringList{"org.a", "org.b"}; }},
        {"hoverDelay", 5.0, [](const auto& s) { return s.delay == 5.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.toString().toStdString());
        EXPECT_TRUE(c.check(readWith({{QString::fromLatin1(c.key), c.value}})));
    }
}

// Since NaN differs from itself, a settings value with a NaN delay is unequal even to its own
// copy. Code that compares old and new settings to find a change would then see one each time.
TEST(ControllerSettings, EqualityIsFieldByFieldAndNaNIsNeverEqual) {
    const ControllerSettings a = readWith({});
    EXPECT_EQ(a, readWith({}));
    EXPECT_NE(a, readWith({{"hoverDelay", 5.0}}));
    EXPECT_NE(readWith({{"hoverDelay", 5.0}}), readWith({{"hoverDelay", 6.0}}));
    EXPECT_NE(a, readWith({{"panelSize", QStringLiteral("wide")}}));
    ControllerSettings nan = a;
    nan.delay = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
}

TEST(ControllerSettingsApply, TabsKeepTheJarOrderAndADefaultTabOutsideThemFallsBack) {
    ShellFixture f;
    // Timers before Home, calendar switched off.
    JarLayout jars = JarLayout::standard();
    // Takes the entry at index 4, Timers, to the front. The other tabs keep their relative order,
    // so Home comes second.
    jars.move({4}, 0);
    jars.setEnabled(false, Jar::calendar);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    f.settings.setValue(QString(OrblyDefaults::defaultTab), QStringLiteral("calendar"));
    NotchController& c = f.start();
    const std::vector<NotchTab> expected{NotchTab::timers, NotchTab::home, NotchTab::shelf, NotchTab::clipboard,
                                         NotchTab::scratchpad};
    EXPECT_EQ(c.model().tabs().visible, expected);
    // "calendar" is a known tab that is not visible here, so the default becomes the first visible
    // tab, Timers. That differs from an unknown name, which gives Home below although Timers still
    // comes first.
    EXPECT_EQ(c.model().tabs().defaultTab, NotchTab::timers);
    EXPECT_EQ(c.model().tab(), NotchTab::timers);

    // "notes" is no tab: Home is the default while it is visible.
    f.settings.setValue(QString(OrblyDefaults::defaultTab), QStringLiteral("notes"));
    EXPECT_EQ(c.model().tabs().defaultTab, NotchTab::home);
}

TEST(ControllerSettingsApply, HoverTimingFollowsDelayAndMinimalMode) {
    ShellFixture f;
    NotchController& c = f.start();
    EXPECT_TRUE(c.machine().timing().hoverOpens());
    f.settings.setValue(QString(OrblyDefaults::hoverDelay), 5.0);
    EXPECT_DOUBLE_EQ(c.machine().timing().hoverDelay(), 1.5);
    // The last settings keep the stored number, not the limited one, so they can be compared with
    // a later read.
    EXPECT_DOUBLE_EQ(c.lastSettings()->delay, 5.0);
    f.settings.setValue(QString(OrblyDefaults::hoverDelay), -1.0);
    EXPECT_DOUBLE_EQ(c.machine().timing().hoverDelay(), 0.0);
    f.settings.setValue(QString(OrblyDefaults::minimalMode), true);
    EXPECT_FALSE(c.machine().timing().hoverOpens());
    EXPECT_DOUBLE_EQ(c.machine().timing().collapseDelay(), 0.12);
}

// Services that write down what the controller asks of them.
struct LoggedMirror : MirrorService {
    explicit LoggedMirror(CallLog& log) : log(log) {}
    void start() override { log.add("mirror.start"); }
    void stop() override { log.add("mirror.stop"); }
    CallLog& log;
};

struct LoggedClipboard : ClipboardService {
    explicit LoggedClipboard(CallLog& log) : log(log) {}
    // The flags are logged as 1 or 0 in the order history, persist, capture: "clipboard.apply 1 0
    // 1" means history on, persistence off, capture on. The retention is left out, so a change to
    // it alone does not alter the line.
    void applyPreferences(bool history, bool persist, ClipboardRetention, bool capture) override {
        log.add(QStringLiteral("clipboard.apply %1 %2 %3").arg(history).arg(persist).arg(capture));
    }
    void shutdown() override { log.add("clipboard.shutdown"); }
    void resetFilter() override { log.add("clipboard.resetFilter"); }
    CallLog& log;
};

struct LoggedCenter : LiveActivityCenter {
    explicit LoggedCenter(CallLog& log) : log(log) {}
    bool minimal() const override { return minimal_; }
    // Keeps the value for minimal() to return but logs nothing. A switch of minimal mode shows in
    // the log only through the calls that follow it, such as center.publishEars.
    void setMinimal(bool m) override { minimal_ = m; }
    void setJarSources(const std::set<ActivitySource>&) override { log.add("center.jarSources"); }
    void start() override { log.add("center.start"); }
    void stop() override { log.add("center.stop"); }
    void applySettings() override { log.add("center.applySettings"); }
    void publishEars() override { log.add("center.publishEars"); }
    void republishEars() override { log.add("center.republishEars"); }
    void handlePowerTransition(const PowerTransitionEvent&) override {}
    CallLog& log;
    bool minimal_ = false;
};

struct LoggedNotes : ScratchpadStore {
    explicit LoggedNotes(CallLog& log) : log(log) {}
    void flush() override { log.add("notes.flush"); }
    CallLog& log;
};

struct LoggedKeepAwake : KeepAwakeService {
    explicit LoggedKeepAwake(CallLog& log) : log(log) {}
    KeepAwakeState state() const override { return state_; }
    // Ends the state as well as logging, so state() reads as off afterwards. It does not call
    // onStateChanged; a test that wants the controller told calls that itself.
    void turnOff() override {
        log.add("keepAwake.turnOff");
        state_.stop();
    }
    CallLog& log;
    KeepAwakeState state_;
};

TEST(ControllerSettingsApply, OnlyWhatChangedIsReapplied) {
    // The log outlives the controller, whose services write to it as they stop.
    CallLog log;
    ShellFixture f;
    NotchServices services;
    services.clipboard = std::make_unique<LoggedClipboard>(log);
    services.center = std::make_unique<LoggedCenter>(log);
    NotchController& c = f.start(std::move(services));
    // At start the ear sources are always applied.
    EXPECT_EQ(log.count("center.jarSources"), 1);
    EXPECT_TRUE(log.has("clipboard.apply 1 0 1"));

    // Clearing drops the calls made at start, so the counts below belong to the one setting
    // written next.
    log.calls.clear();
    f.settings.setValue(QString(OrblyDefaults::hotKeys), QString());
    EXPECT_EQ(log.count("center.jarSources"), 0);
    EXPECT_EQ(c.lastSettings()->hotKeys, HotKeyMap());

    log.calls.clear();
    f.settings.setValue(QString(OrblyDefaults::minimalMode), true);
    EXPECT_EQ(log.count("center.publishEars"), 1);
    f.settings.setValue(QString(OrblyDefaults::minimalMode), false);
    // The log is not cleared between the two writes, so 2 means one publish for switching minimal
    // mode on and one for switching it off.
    EXPECT_EQ(log.count("center.publishEars"), 2);

    // Hiding the clipboard tab stops capture.
    log.calls.clear();
    JarLayout jars = JarLayout::standard();
    jars.setInPanel(false, Jar::clipboard);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    // Only the last flag falls to 0. History and persistence keep their stored values, so showing
    // the tab again needs no other setting restored.
    EXPECT_TRUE(log.has("clipboard.apply 1 0 0"));
}

TEST(ControllerSettingsApply, SwitchingTheMirrorJarOffStopsTheCamera) {
    ShellFixture f;
    CallLog log;
    NotchServices services;
    services.mirror = std::make_unique<LoggedMirror>(log);
    NotchController& c = f.start(std::move(services));
    c.model().setMirrorOn(true);
    // The hook is called by hand once the model's value is already true. The false passed here
    // does not turn the mirror off, as the logged start shows.
    c.model().mirrorOnDidChange(false);
    ASSERT_TRUE(log.has("mirror.start"));

    JarLayout jars = JarLayout::standard();
    jars.setEnabled(false, Jar::mirror);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_FALSE(c.model().showMirrorButton());
    EXPECT_FALSE(c.model().mirrorOn());
    EXPECT_EQ(log.count("mirror.stop"), 1);

    f.settings.setValue(QString(OrblyDefaults::jarLayout), JarLayout::standard().storageString());
    EXPECT_TRUE(c.model().showMirrorButton());
    // Still the one start from before: enabling the jar again brings back the button but leaves
    // the camera off until the mirror is turned on.
    EXPECT_EQ(log.count("mirror.start"), 1);
}

// The whole log is compared, so an extra, missing or reordered call fails the test. Keep-awake is
// turned off first and the notes are flushed last.
TEST(NotchControllerLifecycle, TeardownStopsAndFlushesInOrder) {
    ShellFixture f;
    CallLog log;
    NotchServices services;
    services.clipboard = std::make_unique<LoggedClipboard>(log);
    services.center = std::make_unique<LoggedCenter>(log);
    services.scratchpad = std::make_unique<LoggedNotes>(log);
    services.keepAwake = std::make_unique<LoggedKeepAwake>(log);
    NotchController& c = f.start(std::move(services));
    EXPECT_TRUE(f.pointer.isRunning());
    log.calls.clear();
    c.teardown();
    const std::vector<QString> expected{"keepAwake.turnOff", "center.stop", "clipboard.shutdown", "notes.flush"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_FALSE(f.pointer.isRunning());
    // Nothing observes any more.
    f.settings.setValue(QString(OrblyDefaults::panelSize), QStringLiteral("wide"));
    // The controller still exists after teardown and keeps its last settings. The write of "wide"
    // must not reach them.
    EXPECT_EQ(c.lastSettings()->panelSize, PanelSize::standard);
}

TEST(NotchControllerLifecycle, KeepAwakeShowsTheEarsWhileOn) {
    ShellFixture f;
    CallLog log;
    NotchServices services;
    auto keepAwake = std::make_unique<LoggedKeepAwake>(log);
    // Taken before the service is moved into the controller's services. The move hands over
    // ownership but leaves the object where it is, so the pointer can still drive it while the
    // controller holds it.
    LoggedKeepAwake* service = keepAwake.get();
    services.keepAwake = std::move(keepAwake);
    NotchController& c = f.start(std::move(services));
    EXPECT_FALSE(c.model().earsVisible());
    service->state_.start(KeepAwakeDuration::indefinitely, 0);
    // Changing state_ directly tells nobody, so the callback has to follow each change, and after
    // it, because the controller reads the state from the service.
    service->onStateChanged();
    // The update runs after the publisher's change, on the main queue.
    EXPECT_FALSE(c.model().earsVisible());
    // Runs the event loop until the queued update has been applied, for up to 5 seconds. Without
    // this wait the ears would still show the old state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.model().earsVisible(); }, 5000));
    service->state_.stop();
    service->onStateChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c.model().earsVisible(); }, 5000));
}

// The controller counts as targeted while either the model or the shelf reports a drag: true with
// false stays true, and only false with false clears it. A report from one source must not wipe
// out the other's.
TEST(NotchControllerLifecycle, DropTargetsCombine) {
    ShellFixture f;
    NotchController& c = f.start();
    c.model().onDropTargetChanged(true);
    c.setShelfDropTargeted(false);
    EXPECT_TRUE(c.dropTargeted());
    c.model().onDropTargetChanged(false);
    EXPECT_FALSE(c.dropTargeted());
}

}  // namespace
}  // namespace orbly::test
