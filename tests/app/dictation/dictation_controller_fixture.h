/*
 * Runs the dictation controller with its surroundings replaced by fakes that a test steers and
 * reads back. services() wires them in, and start() builds the controller, attaches it and then
 * switches it on. From there a test sends a trigger, moves the manual timers, yields events
 * through the engine made for the controller, and reads the recorded activities, card counts and
 * deliveries. Engine completions are posted to the main thread, so tests call settle() before they
 * look. The controller points into the fixture, whose members must outlive it.
 */
#pragma once

#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/shell/feature_bus.h"
#include "app/shell/modifier_key_tap.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_ui_preferences.h"
#include "kit/notch/notch_message.h"
#include "kit/dictation/mock_dictation_engine.h"
#include "kit/foundation/settings_store.h"
#include "platform/feedback/screen_reader.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/fake_key_event_tap.h"
#include <gtest/gtest.h>

#include "tests/app/dictation/engine_fixture.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orbly::testing {

// An engine the test drives: each run's stream stays open until the test ends it, so
// events come exactly when the test yields them.
class DrivenEngine final : public DictationEngine {
public:
    DictationAvailability availabilityResult = DictationAvailability::of(DictationAvailability::Kind::available);
    std::optional<DictationError> prepareError;
    bool prepareThrows = false;
    std::optional<DictationError> beginError;
    bool beginThrows = false;
    // Off: a cancelled run's stream stays open, as late events of an ended run would.
    bool cancelEndsStream = true;

    int prepareCount = 0;
    int beginCount = 0;
    int finishCount = 0;
    int cancelCount = 0;
    std::optional<DictationEventStream::Continuation> continuation;

    // The count is shared by the driven engines of one fixture, so a test can tell whether the
    // controller has let an engine go without touching a pointer to it.
    explicit DrivenEngine(std::shared_ptr<int> alive) : alive_(std::move(alive)) { ++*alive_; }
    ~DrivenEngine() override { --*alive_; }

    QString id() const override { return QStringLiteral("driven"); }
    bool isRunning() const override { return running_; }
    void availability(const DictationLocale&, std::function<void(DictationAvailability)> completion) override {
        // Takes the result now and posts it, so changing availabilityResult afterwards affects
        // later calls only.
        postToMainThread(QCoreApplication::instance(),
                         [completion, result = availabilityResult] { completion(result); });
    }
    void prepare(const DictationLocale&, std::function<void(std::expected<void, DictationError>)> completion) override {
        ++prepareCount;
        // There are two ways to fail: a throw leaves at once with no completion, while
        // prepareError arrives through the completion. The count goes up first, so it includes
        // failed attempts.
        if (prepareThrows) {
            throw std::runtime_error("no models");
        }
        std::expected<void, DictationError> result;
        if (prepareError) {
            result = std::unexpected(*prepareError);
        }
        postToMainThread(QCoreApplication::instance(), [completion, result] { completion(result); });
    }
    std::expected<DictationEventStream, DictationError> begin(const DictationRequest&) override {
        ++beginCount;
        // Neither kind of failure opens a stream or marks the engine as running, though beginCount
        // has already gone up.
        if (beginThrows) {
            throw std::runtime_error("device gone");
        }
        if (beginError) {
            return std::unexpected(*beginError);
        }
        auto [stream, producer] = DictationEventStream::make();
        // This copy lets the test feed the stream that is returned to the caller. A new run
        // replaces it, but ending a run does not clear it, so a test can still send late events.
        continuation = producer;
        running_ = true;
        return stream;
    }
    // Ends the run with `finished` unless the test holds the finish back.
    void finish(std::function<void()> completion) override {
        ++finishCount;
        if (finishes && continuation) {
            end(DictationEvent::finished());
        }
        // The completion is posted even when finishes is off; the engine then counts as running
        // until end() or cancel() is called.
        postToMainThread(QCoreApplication::instance(), [completion] { completion(); });
    }
    void cancel() override {
        ++cancelCount;
        if (cancelEndsStream && continuation) {
            end(DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
        }
        running_ = false;
    }

    bool finishes = true;

    // An event sent before the first successful begin() is dropped without notice.
    void yield(const DictationEvent& event) {
        if (continuation) {
            continuation->yield(event);
        }
    }
    void speak(const QString& text, bool isFinal = true) {
        yield(DictationEvent::segmentOf(DictationSegment(text, isFinal, std::nullopt, std::nullopt)));
    }
    // Call it only once begin() has succeeded; finish() and cancel() make sure of that before they
    // call it.
    void end(const DictationEvent& last) {
        continuation->yield(last);
        running_ = false;
    }

private:
    std::shared_ptr<int> alive_;
    bool running_ = false;
};

// A notch that stays closed and has no panel: open() and dismiss() do nothing, while showMessage()
// accepts each message and keeps it in order for the test.
class RecordingHost final : public NotchHost {
public:
    bool isOpen() const override { return false; }
    NotchPanel* panel() const override { return nullptr; }
    void open(std::optional<NotchTab>, bool) override {}
    void dismiss() override {}
    bool showMessage(const NotchMessage& message) override {
        messages.push_back(message);
        return true;
    }
    std::vector<NotchMessage> messages;
};

// Counts calls rather than changes, so a hide() on a hidden card still raises hides. hide() and
// close() have the same effect on live but separate counts, so a test can tell which one was
// called.
class RecordingCard final : public DictationCard {
public:
    void showLive() override {
        live = true;
        ++shows;
    }
    void hide() override {
        live = false;
        ++hides;
    }
    void close() override {
        live = false;
        ++closes;
    }
    bool showsLive() const override { return live; }

    bool live = false;
    int shows = 0;
    int hides = 0;
    int closes = 0;
};

struct ControllerFixture {
    ManualTimers timers;
    std::vector<double> timerDelays;
    // Each scheduled task, to run by hand as a timer that comes early would.
    std::vector<std::function<void()>> timerTasks;
    MemorySettingsStore settings;
    platform::FakeGlobalHotKeys keys;
    platform::FakeKeyEventTap tap;
    platform::FakeScreenReader reader;
    // Built on keys, as keyTap is on tap, so both must stay declared below the fakes they point
    // to.
    DictationHotKey hotKey{&keys};
    ModifierKeyTap keyTap{&tap};
    DictationShortcutRecording recording;
    DictationLiveState live;
    std::shared_ptr<RecordingCard> card = std::make_shared<RecordingCard>();
    FeatureBus bus;
    RecordingHost host;
    QObject hostObject;
    QStringList running;
    bool fnHasAction = false;

    std::map<SystemPermission, DictationPermissionState> statuses;
    std::vector<SystemPermission> requested;
    std::vector<std::function<void()>> permissionObservers;
    int setupShown = 0;
    bool needsSpeech = false;

    // The engines made and how many live now.
    bool useMock = false;
    std::shared_ptr<int> enginesAlive = std::make_shared<int>(0);
    int enginesMade = 0;
    // This does not own the engine, which is handed to the controller, so it must not be used once
    // the controller has dropped it; enginesAlive tells how many driven ones are left.
    DrivenEngine* engine = nullptr;  // the latest driven one
    MockDictationEngine* mock = nullptr;
    std::function<void(DrivenEngine&)> configureEngine = [](DrivenEngine&) {};

    struct Activity {
        std::optional<LiveActivity> activity;
    };
    std::vector<std::optional<LiveActivity>> activities;
    std::vector<DictationActivity> peeks;
    std::vector<DictationDeliveryRequest> deliveries;
    std::vector<QString> deliveredTexts;
    // Read once, in services(), so it must be set before start().
    bool withDelivery = true;

    std::unique_ptr<DictationController> controller;

    ControllerFixture() {
        // The status lookup uses statuses.at(), which throws for a missing key, so the permissions
        // are all entered here. Tests start with them granted and change single entries.
        for (const SystemPermission permission : allSystemPermissions) {
            statuses[permission] = DictationPermissionState::granted;
        }
        settings.registerDefaults(DictationController::defaultSettings());
        settings.setValue(DictationSettings::Keys::setupCompleted, true);
    }

    DictationController::Services services() {
        DictationController::Services services(settings, *timers.clock);
        const MainThreadScheduler scheduler = timers.scheduler();
        // The task is stored and also passed on, so running the copy in timerTasks by hand does
        // not cancel the timed one, which can still come when advance() reaches its time.
        services.scheduler = [this, scheduler](double seconds, std::function<void()> task) {
            timerDelays.push_back(seconds);
            timerTasks.push_back(task);
            scheduler(seconds, std::move(task));
        };
        services.makeEngine = [this]() -> std::unique_ptr<DictationEngine> {
            ++enginesMade;
            if (useMock) {
                auto made = std::make_unique<MockDictationEngine>();
                mock = made.get();
                return made;
            }
            auto made = std::make_unique<DrivenEngine>(enginesAlive);
            // Runs before the controller gets the engine, so settings such as beginError can be in
            // place for its first call.
            configureEngine(*made);
            engine = made.get();
            return made;
        };
        services.hotKey = &hotKey;
        services.keyTap = &keyTap;
        services.shortcutRecording = &recording;
        // Reads the map at the time of the call, so a test can change a permission in the middle
        // of a run. The lambdas for speech, running apps and the Fn key read their fields in the
        // same way.
        services.permissions.status = [this](SystemPermission permission) { return statuses.at(permission); };
        services.permissions.refresh = [] {};
        // Asking leaves statuses as they are: a test that wants a different answer sets it itself.
        services.permissions.request = [this](SystemPermission permission, std::function<void()> done) {
            requested.push_back(permission);
            postToMainThread(QCoreApplication::instance(), std::move(done));
        };
        // The returned function removes nothing, so the callbacks stay in permissionObservers for
        // the test to call while the controller lives.
        services.permissions.observe = [this](std::function<void()> changed) -> std::function<void()> {
            permissionObservers.push_back(std::move(changed));
            return [] {};
        };
        services.screenReader = &reader;
        services.liveState = &live;
        services.card = card;
        if (withDelivery) {
            services.deliver = [this](DictationDeliveryRequest request,
                                      std::function<void(std::optional<DictationActivity::Phase>)> done) {
                deliveries.push_back(request);
                // Delivery is reported only after the session has handed over its text: the text
                // is recorded first, then done gets a phase that names "Editor" as the place of
                // the insert.
                request.session->finish([this, done](QString text) {
                    deliveredTexts.push_back(text);
                    done(DictationActivity::Phase::inserted(QStringLiteral("Editor")));
                });
            };
        }
        services.showSetup = [this] { ++setupShown; };
        services.needsSpeechRecognition = [this] { return needsSpeech; };
        services.runningBundleIDs = [this] { return running; };
        services.fnKeyHasSystemAction = [this] { return fnHasAction; };
        return services;
    }

    // Attached and switched on.
    void start() {
        controller = std::make_unique<DictationController>(services());
        FeatureEnvironment environment;
        environment.bus = &bus;
        environment.host = NotchHostRef(&host, &hostObject);
        environment.setActivity = [this](ActivitySource source, const std::optional<LiveActivity>& activity) {
            EXPECT_EQ(source, ActivitySource::dictation);
            // An empty entry means that the activity was cleared, so the last entry tells what is
            // showing now.
            activities.push_back(activity);
        };
        environment.peek = [this](const LiveActivity& activity, std::optional<double> seconds) {
            EXPECT_FALSE(seconds.has_value()) << "dictation peeks for the board's time";
            if (const auto* dictation = activity.get<DictationActivity>()) {
                peeks.push_back(*dictation);
            }
        };
        controller->attach(environment);
        controller->setEnabled(true);
    }

    // Goes straight to the controller, so the fake hot keys and key tap are not involved.
    void press() { controller->handleTrigger(true, false); }
    void release() { controller->handleTrigger(false, false); }
    // The name is qualified because a plain settle() would find this method and recurse.
    void settle() { ::orbly::testing::settle(); }
    void advance(double seconds) { timers.advance(seconds); }

    // Press and release `held` seconds apart, then let the run task start the engine.
    void hold(double held) {
        press();
        advance(held);
        release();
        settle();
    }

    // Gives nothing in three cases: no update has come yet, the last one cleared the activity, or
    // it was of another type.
    std::optional<DictationActivity> lastActivity() const {
        if (activities.empty() || !activities.back()) {
            return std::nullopt;
        }
        const auto* dictation = activities.back()->get<DictationActivity>();
        return dictation ? std::optional(*dictation) : std::nullopt;
    }
    bool escapeGrabbed() const { return keys.registered().contains(DictationHotKey::escapeID); }
};

}  // namespace orbly::testing
