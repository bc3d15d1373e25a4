/*
 * Checks how the hub starts, switches, questions and stops its features, how the feature list is
 * built from types, how a deferred feature delays its making, what the bus remembers, and how the
 * notch controller ties these together. Most hub tests build a Features, whose TestFeature objects
 * write their calls into one CallLog as "name.call", so comparing the whole list checks order as
 * well as number. The log is cleared between phases to keep the calls of one step apart from those
 * of the next. The hub owns the features while the tests keep plain pointers to them, which are
 * valid only as long as the features live. The controller tests at the end reach the same features
 * through the shell fixture.
 */
#include "app/shell/feature_hub.h"
#include "tests/app/shell/shell_fixture.h"

#include "kit/notch/orbly_defaults.h"

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// A feature that writes down what the hub asks of it ("dictation.setEnabled 0").
class TestFeature : public NotchFeature {
public:
    TestFeature(QString name, std::optional<Jar> jar, CallLog& log) : name_(std::move(name)), jar_(jar), log_(log) {}

    std::optional<Jar> jar() const override { return jar_; }
    // Keeps a copy, so a test can later call the environment's closures just as a real feature
    // would.
    void attach(const FeatureEnvironment& environment) override {
        environment_ = environment;
        add("attach");
    }
    void saveBeforeQuit() override { add("saveBeforeQuit"); }
    void detach() override { add("detach"); }
    void setEnabled(bool enabled) override { add(QStringLiteral("setEnabled %1").arg(enabled)); }
    // The layout is not recorded: the log shows that a feature heard of a change, not which one.
    void jarsChanged(const JarLayout&) override { add("jarsChanged"); }
    void systemWillSleep() override { add("sleep"); }
    void systemDidWake() override { add("wake"); }
    bool allowsPeek(const LiveActivity&) const override {
        // add is not const, so this const method builds the entry itself and writes through the
        // log reference.
        log_.add(name_ + ".allowsPeek");
        return allowPeeks;
    }
    // Passes the layout through unless a test sets earRewrite. It logs nothing, so calls to it
    // never show in an expected list.
    EarLayout adjustEars(const EarLayout& layout) const override { return earRewrite ? earRewrite(layout) : layout; }

    bool allowPeeks = true;
    std::function<EarLayout(const EarLayout&)> earRewrite;
    FeatureEnvironment environment_;

private:
    void add(const QString& call) { log_.add(name_ + "." + call); }
    QString name_;
    std::optional<Jar> jar_;
    CallLog& log_;
};

// The four features of the app in their order: dictation, call notes, call transcripts
// (both on the call-notes jar) and extras (always on).
struct Features {
    CallLog log;
    FeatureBus bus;
    // Borrowed pointers in hub order: 0 dictation, 1 notes, 2 transcript, 3 extras. The tests use
    // these indexes, so a change of the order in makeHub breaks them.
    std::vector<TestFeature*> features;

    // Meant for one call per Features: a second would append four more pointers, and indexes 0 to
    // 3 would still point at the first hub's features.
    std::unique_ptr<FeatureHub> makeHub() {
        std::vector<std::unique_ptr<NotchFeature>> list;
        const std::pair<const char*, std::optional<Jar>> kinds[] = {
            {"dictation", Jar::dictation}, {"notes", Jar::callNotes}, {"transcript", Jar::callNotes}, {"extras", {}}};
        for (const auto& [name, jar] : kinds) {
            auto feature = std::make_unique<TestFeature>(QString::fromLatin1(name), jar, log);
            // The plain pointer has to be taken before the move, which leaves feature empty.
            features.push_back(feature.get());
            list.push_back(std::move(feature));
        }
        return std::make_unique<FeatureHub>(std::move(list), bus);
    }
};

TEST(FeatureHub, TheFirstApplySwitchesEveryFeatureOnceAndLaterOnlyChanges) {
    Features f;
    auto hub = f.makeHub();
    hub->apply(JarLayout::standard());
    EXPECT_TRUE(f.log.calls.empty()) << "apply before start";

    hub->start({}, JarLayout::standard());
    // All four attach before the first switch, so no feature is switched while another is still
    // unattached. Then each gets its switch directly followed by jarsChanged, 4 + 8 = 12 calls.
    // Features that are off are told so too, since the hub has not yet switched them at all.
    const std::vector<QString> first{
        "dictation.attach",        "notes.attach",           "transcript.attach",      "extras.attach",
        "dictation.setEnabled 0",  "dictation.jarsChanged",  "notes.setEnabled 0",     "notes.jarsChanged",
        "transcript.setEnabled 0", "transcript.jarsChanged", "extras.setEnabled 1",    "extras.jarsChanged",
    };
    EXPECT_EQ(f.log.calls, first);

    // A second start attaches nothing and does not apply.
    f.log.calls.clear();
    hub->start({}, JarLayout::standard());
    EXPECT_TRUE(f.log.calls.empty());

    // The same layout: nobody is switched, everybody hears of it.
    hub->apply(JarLayout::standard());
    EXPECT_EQ(f.log.count("dictation.jarsChanged") + f.log.count("extras.jarsChanged"), 2);
    // Four calls in all means one jarsChanged for each feature and no setEnabled among them.
    EXPECT_EQ(f.log.calls.size(), 4u);

    f.log.calls.clear();
    JarLayout jars = JarLayout::standard();
    jars.setEnabled(true, Jar::callNotes);
    hub->apply(jars);
    // One jar switches both features that share it. Dictation and extras keep their state and only
    // hear of the new layout, which makes 2 switches + 4 notices = 6 calls.
    const std::vector<QString> switched{"dictation.jarsChanged", "notes.setEnabled 1", "notes.jarsChanged",
                                        "transcript.setEnabled 1", "transcript.jarsChanged", "extras.jarsChanged"};
    EXPECT_EQ(f.log.calls, switched);
    EXPECT_EQ(hub->enabledState(f.features[1]), true);
    EXPECT_EQ(hub->enabledState(f.features[0]), false);
}

// Every feature saves before any is switched off: switching the transcript off first left its
// save to a drain that a quitting app never finished.
TEST(FeatureHub, StopLetsEveryFeatureSaveThenSwitchesOffWhatIsOnThenDetachesAll) {
    Features f;
    auto hub = f.makeHub();
    JarLayout jars = JarLayout::standard();
    jars.setEnabled(true, Jar::dictation);
    hub->start({}, jars);
    f.log.calls.clear();
    hub->stop();
    // Three full passes, not one pass per feature: 4 saves, 2 switches, 4 detaches. Only
    // dictation, whose jar is on, and extras, which has no jar, are switched off; notes and
    // transcript were off already and get no second setEnabled 0.
    const std::vector<QString> expected{"dictation.saveBeforeQuit", "notes.saveBeforeQuit", "transcript.saveBeforeQuit",
                                        "extras.saveBeforeQuit",    "dictation.setEnabled 0", "extras.setEnabled 0",
                                        "dictation.detach",         "notes.detach",           "transcript.detach",
                                        "extras.detach"};
    EXPECT_EQ(f.log.calls, expected);
    EXPECT_FALSE(hub->isStarted());
    // Empty rather than false: once stopped, the hub no longer claims a state for any feature.
    EXPECT_EQ(hub->enabledState(f.features[0]), std::nullopt);
    f.log.calls.clear();
    // A repeated stop, or a sleep that arrives after it, must not reach features that are already
    // detached.
    hub->stop();
    hub->systemWillSleep();
    EXPECT_TRUE(f.log.calls.empty());
    // Started again, it attaches again.
    hub->start({}, jars);
    EXPECT_EQ(f.log.count("extras.attach"), 1);
}

TEST(FeatureHub, SleepAndWakeReachTheFeaturesOnlyWhileStarted) {
    Features f;
    auto hub = f.makeHub();
    hub->systemWillSleep();
    EXPECT_TRUE(f.log.calls.empty());
    hub->start({}, JarLayout::standard());
    f.log.calls.clear();
    hub->systemWillSleep();
    hub->systemDidWake();
    EXPECT_EQ(f.log.calls.front(), "dictation.sleep");
    EXPECT_EQ(f.log.calls.back(), "extras.wake");
    // Two events for four features give 8 calls. With dictation.sleep first and extras.wake last,
    // both events run in hub order.
    EXPECT_EQ(f.log.calls.size(), 8u);
}

TEST(FeatureHub, TheFirstPeekRefusalEndsTheQuestion) {
    Features f;
    auto hub = f.makeHub();
    const LiveActivity activity = LiveActivity::CapsLock{true};
    // The hub was never started here: peeks are put to the features all the same, unlike sleep and
    // wake.
    EXPECT_TRUE(hub->allowsPeek(activity));
    f.log.calls.clear();
    f.features[1]->allowPeeks = false;
    EXPECT_FALSE(hub->allowsPeek(activity));
    // Features are asked in hub order and notes refuses, so transcript and extras are not asked. A
    // feature therefore cannot rely on allowsPeek to hear of every peek.
    EXPECT_EQ(f.log.calls, (std::vector<QString>{"dictation.allowsPeek", "notes.allowsPeek"}));
}

TEST(FeatureHub, TheCallTranscriptIndicatorCannotBeFilteredAway) {
    Features f;
    auto hub = f.makeHub();
    const LiveActivity transcript = CallTranscriptActivity{CallTranscriptActivity::State::transcribing, 10, QStringLiteral("c1")};
    const LiveActivity caps = LiveActivity::CapsLock{true};
    const LiveActivity volume = LiveActivity::Volume{0.5, false};
    const LiveActivity charging = LiveActivity::Charging{80, true};
    EarLayout input;
    input.primary = caps;
    input.secondary = transcript;
    input.privacy.camera = true;

    // Call mode drops everything but keeps the privacy dots.
    f.features[1]->earRewrite = [&](const EarLayout& layout) {
        EarLayout out;
        out.primary = volume;
        out.secondary = charging;
        out.tertiary = caps;
        // The new layout starts out empty, so the rewrite has to carry the privacy part over
        // itself.
        out.privacy = layout.privacy;
        return out;
    };
    const EarLayout adjusted = hub->adjustEars(input);
    // The rewrite dropped the transcript, so the hub puts it back in first place and moves the
    // others down one: volume from primary to secondary, charging to tertiary. Caps lock was third
    // and falls off the end.
    EXPECT_EQ(adjusted.primary, transcript);
    EXPECT_EQ(adjusted.secondary, volume);
    EXPECT_EQ(adjusted.tertiary, charging);
    EXPECT_TRUE(adjusted.privacy.camera);

    // Without the transcript in the input, the features' result stands.
    input.secondary.reset();
    const EarLayout plain = hub->adjustEars(input);
    EXPECT_EQ(plain.primary, volume);
    EXPECT_EQ(plain.tertiary, caps);
}

TEST(FeatureHub, DefaultsOfEarlierTypesWin) {
    const auto type = [](const char* name, QVariantMap defaults) {
        // The maker is null, so merging may call only the defaults closure.
        return FeatureType{QString::fromLatin1(name), [defaults] { return defaults; }, nullptr};
    };
    const std::vector<FeatureType> types{
        type("dictation", {{"shared", 1}, {"dictation.a", true}}),
        type("notes", {{"shared", 2}, {"callNotes.b", "x"}}),
        type("extras", {{"extras.c", 3.5}}),
    };
    const QVariantMap merged = FeatureHub::mergedDefaults(types);
    EXPECT_EQ(merged.value("shared"), QVariant(1));
    // Five entries go in, but "shared" occurs twice, which leaves four keys. The value 1 from
    // dictation stays and the 2 from notes is ignored.
    EXPECT_EQ(merged.size(), 4);
    // An app without features: nothing to register, none to make.
    EXPECT_TRUE(FeatureHub::mergedDefaults({}).isEmpty());
    EXPECT_TRUE(FeatureHub::makeFeatures({}).empty());
}

// The areas add their types to their app's list from install: each lands in its hub place,
// once, and a type that makes nothing is left out.
TEST(FeatureHub, AreasAddTheirTypesInHubOrder) {
    CallLog log;
    const auto type = [&log](const char* name, bool makes) {
        return FeatureType{QString::fromLatin1(name),
                           [name] { return QVariantMap{{QString::fromLatin1(name), 1}}; },
                           [&log, name, makes]() -> std::unique_ptr<NotchFeature> {
                               if (!makes) {
                                   return nullptr;
                               }
                               return std::make_unique<TestFeature>(QString::fromLatin1(name), std::nullopt, log);
                           }};
    };
    std::vector<FeatureType> types;
    FeatureHub::addType(types, type("extras", true));
    FeatureHub::addType(types, type("callNotes", false));
    FeatureHub::addType(types, type("other", true));
    FeatureHub::addType(types, type("dictation", true));
    FeatureHub::addType(types, type("callNotes", true));
    QStringList names;
    for (const FeatureType& t : types) {
        names.append(t.name);
    }
    // Five adds leave four types, as the second callNotes takes the place of the first. Known
    // names go to their hub place whatever the order of the adds; "other", which has none, goes
    // last.
    EXPECT_EQ(names, (QStringList{"dictation", "callNotes", "extras", "other"}));
    // Four also shows which callNotes was kept: the first one's maker returns null and would have
    // left three features.
    EXPECT_EQ(FeatureHub::makeFeatures(types).size(), 4u);
    EXPECT_EQ(FeatureHub::mergedDefaults(types).size(), 4);

    FeatureHub::addType(types, type("callNotes", false));
    // Replaced by a type that makes nothing, callNotes stays in the list, so its defaults can
    // still be merged; only makeFeatures skips it.
    EXPECT_EQ(types.size(), 4u);
    EXPECT_EQ(FeatureHub::makeFeatures(types).size(), 3u);
}

// A feature whose work is made at the hub's first attach answers as an idle feature before,
// forwards everything after, and is not made twice.
TEST(FeatureHub, ADeferredFeatureIsMadeAtItsFirstAttach) {
    CallLog log;
    int makes = 0;
    TestFeature* inner = nullptr;
    DeferredFeature feature(Jar::callNotes, [&]() -> std::shared_ptr<NotchFeature> {
        ++makes;
        auto made = std::make_shared<TestFeature>(QStringLiteral("notes"), Jar::callNotes, log);
        // Both answers are set to differ from those of an idle feature, which allows peeks and
        // leaves the ears alone. The checks after attach can then tell forwarding from the idle
        // fallback.
        made->allowPeeks = false;
        made->earRewrite = [](const EarLayout&) { return EarLayout(); };
        inner = made.get();
        return made;
    });
    const LiveActivity activity = LiveActivity::CapsLock{true};
    EarLayout ears;
    ears.primary = activity;

    EXPECT_EQ(feature.jar(), Jar::callNotes);
    // Calls made before the attach are dropped, not stored: the expected log below has a single
    // setEnabled 1, and it comes from the call after the attach.
    feature.setEnabled(true);
    feature.systemWillSleep();
    EXPECT_TRUE(feature.allowsPeek(activity));
    EXPECT_TRUE(feature.adjustEars(ears).primary.has_value());
    EXPECT_EQ(makes, 0) << "nothing is made before the hub attaches it";

    FeatureBus bus;
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature.attach(environment);
    ASSERT_EQ(makes, 1);
    ASSERT_EQ(feature.made(), inner);
    EXPECT_EQ(inner->environment_.bus, &bus);
    feature.setEnabled(true);
    feature.jarsChanged(JarLayout::standard());
    feature.systemWillSleep();
    feature.systemDidWake();
    EXPECT_FALSE(feature.allowsPeek(activity));
    EXPECT_FALSE(feature.adjustEars(ears).primary.has_value());
    feature.saveBeforeQuit();
    feature.detach();
    feature.attach(environment);
    EXPECT_EQ(makes, 1);
    const std::vector<QString> calls{"notes.attach", "notes.setEnabled 1", "notes.jarsChanged",
                                     "notes.sleep",  "notes.wake",         "notes.allowsPeek",
                                     "notes.saveBeforeQuit", "notes.detach"};
    EXPECT_EQ(log.calls, calls);

    // A maker that makes nothing leaves an idle feature, tried again at the next attach.
    int empty = 0;
    DeferredFeature idle(std::nullopt, [&empty]() -> std::shared_ptr<NotchFeature> {
        ++empty;
        return nullptr;
    });
    idle.attach(environment);
    idle.setEnabled(true);
    EXPECT_EQ(idle.made(), nullptr);
    EXPECT_TRUE(idle.allowsPeek(activity));
    idle.attach(environment);
    // Two attaches give two tries. The setEnabled between them did not run the maker, so only
    // attach does.
    EXPECT_EQ(empty, 2);
}

TEST(FeatureBus, DictationRunsAreRememberedForTwoHours) {
    FeatureBus bus;
    int activeSignals = 0;
    QObject::connect(&bus, &FeatureBus::dictationActiveChanged, [&](bool) { ++activeSignals; });
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    // An end without a recorded start only publishes the state.
    bus.setDictationActive(true, t0);
    // Repeating the state sends no second signal and does not move the start: the run checked
    // below begins at t0, not five seconds later.
    bus.setDictationActive(true, t0.addSecs(5));
    EXPECT_EQ(activeSignals, 1);
    bus.setDictationActive(false, t0.addSecs(60));
    ASSERT_EQ(bus.recentDictations().size(), 1u);
    EXPECT_EQ(bus.recentDictations()[0], (DateInterval{t0, t0.addSecs(60)}));

    // The clock went back: the interval is empty at its start.
    bus.setDictationActive(true, t0.addSecs(100));
    // The end at 90 s lies before the start at 100 s, so it is raised to the start and no interval
    // has a negative length.
    bus.setDictationActive(false, t0.addSecs(90));
    EXPECT_EQ(bus.recentDictations().back(), (DateInterval{t0.addSecs(100), t0.addSecs(100)}));

    // Runs that ended 7200 s or more before a stop go at that stop, not before.
    bus.setDictationActive(true, t0.addSecs(7260));
    // The first run ended exactly 7200 s ago, yet both are still there: a start neither adds a run
    // nor drops old ones.
    EXPECT_EQ(bus.recentDictations().size(), 2u);
    // The limit is 7300 - 7200 = 100 s. The runs that ended at 60 s and at 100 s both go, the
    // second because the limit itself counts as too old, and only the run just finished stays.
    bus.setDictationActive(false, t0.addSecs(7300));
    ASSERT_EQ(bus.recentDictations().size(), 1u);
    EXPECT_EQ(bus.recentDictations()[0].start, t0.addSecs(7260));
}

TEST(FeatureBus, ATargetResignsOnlyItself) {
    struct Target : DictationTextTarget {
        bool insertDictation(const QString&) override { return true; }
    };
    FeatureBus bus;
    auto first = std::make_shared<Target>();
    auto second = std::make_shared<Target>();
    bus.setDictationTarget(first);
    bus.setDictationTarget(second);
    // The first target has already been replaced, so its late resignation must not clear the
    // second one.
    bus.resignDictationTarget(first.get());
    EXPECT_EQ(bus.dictationTarget(), second);
    // The bus does not keep its target alive: once the test drops the last shared pointer, the bus
    // answers null.
    second.reset();
    EXPECT_EQ(bus.dictationTarget(), nullptr);
}

// MARK: the controller and its features

struct HubLoggedCenter : LiveActivityCenter {
    explicit HubLoggedCenter(CallLog& log) : log(log) {}
    bool minimal() const override { return false; }
    void setMinimal(bool) override {}
    void setJarSources(const std::set<ActivitySource>&) override {}
    void start() override {}
    void stop() override {}
    void applySettings() override {}
    // Only the two ear calls are logged, so the counts in the controller test depend on nothing
    // else the controller asks of its center.
    void publishEars() override { log.add("center.publishEars"); }
    void republishEars() override { log.add("center.republishEars"); }
    void handlePowerTransition(const PowerTransitionEvent&) override {}
    // Reports a change whatever it is given, so the test needs no board of its own.
    bool setBoardActivity(const std::optional<LiveActivity>&, ActivitySource) override { return true; }
    CallLog& log;
};

TEST(NotchControllerFeatures, TheControllerStartsSwitchesAndStopsItsFeatures) {
    ShellFixture shell;
    Features f;
    CallLog centerLog;
    NotchServices services;
    services.features = f.makeHub();
    services.center = std::make_unique<HubLoggedCenter>(centerLog);
    NotchController& c = shell.start(std::move(services));

    ASSERT_EQ(f.log.count("extras.attach"), 1);
    // A reference into the extras feature, usable only while that feature lives. It is the
    // environment the controller itself handed out, so calling its closures tests the real wiring.
    const FeatureEnvironment& environment = f.features[3]->environment_;
    EXPECT_EQ(environment.model, &c.model());
    EXPECT_EQ(environment.host.get(), &c);
    EXPECT_EQ(environment.bus, &f.bus);
    EXPECT_EQ(f.log.count("dictation.setEnabled 0"), 1);

    // A feature's activity goes on the board and the ears are published.
    environment.setActivity(ActivitySource::capsLock, LiveActivity::CapsLock{true});
    EXPECT_EQ(centerLog.count("center.publishEars"), 1);

    // Switching the dictation jar on in the settings switches the feature.
    JarLayout jars = JarLayout::standard();
    jars.setEnabled(true, Jar::dictation);
    // Only the setting is written. The next line finds the switch already made without running the
    // event loop, so the controller reacts within setValue.
    shell.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_EQ(f.log.count("dictation.setEnabled 1"), 1);

    // Call mode redoes the ears after the change, never inside it.
    f.bus.setCallModeActive(true);
    f.bus.setCallModeActive(true);
    // Still zero because no event has been processed since the change; the wait below runs the
    // event loop, which lets the republish through.
    EXPECT_EQ(centerLog.count("center.republishEars"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return centerLog.count("center.republishEars") == 1; }, 5000));

    f.log.calls.clear();
    c.teardown();
    EXPECT_EQ(f.log.calls.front(), "dictation.saveBeforeQuit");
    // The log was cleared before the teardown, so this is the switch-off by the hub's stop and not
    // the setEnabled 0 from the start.
    EXPECT_EQ(f.log.count("dictation.setEnabled 0"), 1);
    EXPECT_EQ(f.log.count("transcript.detach"), 1);
    // Nothing listens to call mode any more.
    f.bus.setCallModeActive(false);
    // Runs whatever may still be queued, so that a republish caused by the change above would show
    // in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(centerLog.count("center.republishEars"), 1);
}

TEST(NotchControllerFeatures, TheEnvironmentOutlivesNoController) {
    ShellFixture shell;
    Features f;
    NotchServices services;
    services.features = f.makeHub();
    shell.start(std::move(services));
    // A copy, unlike the reference in the test above, because it is used after the controller is
    // gone and must not depend on the feature still being there.
    const FeatureEnvironment environment = f.features[0]->environment_;
    shell.controller.reset();
    // The copy was made while the controller lived, yet host and model now read as null, so both
    // must be pointers that follow the object's lifetime. Plain pointers would dangle here.
    EXPECT_EQ(environment.host.get(), nullptr);
    EXPECT_EQ(environment.model, nullptr);
    // The closures do nothing once the controller is gone.
    environment.setActivity(ActivitySource::capsLock, std::nullopt);
    // There is nothing to compare after these two calls: the test passes if they return without
    // touching the destroyed controller.
    environment.peek(LiveActivity::CapsLock{true}, 2.0);
}

}  // namespace
}  // namespace orbly::test
