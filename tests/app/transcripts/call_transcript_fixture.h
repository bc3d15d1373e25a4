/*
 * Stands in for what the transcript controller works with, so its tests run without audio, disk or
 * real timers. The recorder, store, saved operations and environment write to one log, which lets
 * a test check the order of calls across them; the panel and tabs keep counts and lists. The
 * controller owns the fakes it is given, and the fixture keeps plain pointers to steer them. A
 * test normally calls startFeature, then startTranscribing, then fires the recorder's callbacks or
 * moves the timers, with settle delivering queued events in between.
 */
#pragma once

#include "app/shell/feature_bus.h"
#include "app/shell/palette_extension_registry.h"
#include "app/transcripts/call_transcript_controller.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/observers/system_events.h"
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbly::testing {

// Tasks scheduled on the main thread, run as the test moves time on.
using TranscriptScheduler = ManualScheduler;

// Every call the controller makes on its collaborators, in order, as text.
using CallLog = std::vector<std::string>;

// Compares whole entries, so looking for "save" does not find "save " followed by an ID.
inline bool contains(const CallLog& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A recorder whose start, resume and stop answer when the test says so (or at once).
class FakeRecorder final : public CallTranscriptRecorder {
public:
    FakeRecorder(CallTranscriptSession session, CallLog& log) : session_(std::move(session)), log_(log) {}
    // Shows in the log when the controller lets the recorder go. The log has to be alive at that
    // moment, so the fixture declares it before the controller.
    ~FakeRecorder() override { log_.push_back("recorder gone"); }

    const CallTranscriptSession& session() const override { return session_; }
    // The call is logged before it throws or answers, so a failed start still leaves its entry. A
    // throw leaves the callback unused.
    void start(StartDone done) override {
        log_.push_back("start");
        if (throwOnStart) {
            throw std::runtime_error("no engine");
        }
        // With an answer set, the callback runs before start returns. A test that wants to act
        // while the start is under way resets startAnswer and calls pendingStart itself.
        if (startAnswer) {
            done(*startAnswer);
        } else {
            pendingStart = std::move(done);
        }
    }
    void pause(std::function<void()> done) override {
        log_.push_back("pause");
        if (done) {
            done();
        }
    }
    // Without resumeAnswer, which is the default, the callback is dropped and the resume stays
    // unanswered.
    void resume(StartDone done) override {
        log_.push_back("resume");
        if (resumeAnswer) {
            done(*resumeAnswer);
        }
    }
    void stop(bool save, StopDone done) override {
        log_.push_back(save ? "stop save" : "stop discard");
        // Returns before an answer is put together, so savedDocument and saveFailure have no
        // effect and the test passes its own result to pendingStop.
        if (holdStop) {
            pendingStop = std::move(done);
            return;
        }
        // A discard answers with neither document nor failure, even if the test has set both.
        std::optional<TranscriptDocument> document;
        if (save && savedDocument) {
            document = *savedDocument;
        }
        done(Stopped(document, save ? saveFailure : std::nullopt));
    }
    void abandon() override { log_.push_back("abandon"); }
    // Hands back the whole list whatever the count. The number asked for is in the log, so a test
    // can check it there.
    std::vector<TranscriptTurn> recentTurns(int finalCount) const override {
        log_.push_back("recent " + std::to_string(finalCount));
        return turns;
    }
    bool hasCallFeed() const override { return callFeed; }
    // Plans are kept whole instead of being logged as text, so a test can look into them.
    void retarget(const CallTapPlan& plan) override { retargets.push_back(plan); }

    // Fire the callbacks as the recorder would.
    void change() { onChange(); }
    // Like its neighbours, this runs the hook directly on the calling thread, so the controller's
    // immediate reaction is done when it returns.
    void fail(const CallTranscriptFailure& failure) { onFailure(failure); }
    void captureEvent(CallAudioCapture::Event event) { onCaptureEvent(event); }

    // Starting succeeds at once unless a test changes this; put an error here to make it fail.
    std::optional<std::expected<void, CallTranscriptFailure>> startAnswer = std::expected<void, CallTranscriptFailure>{};
    std::optional<std::expected<void, CallTranscriptFailure>> resumeAnswer;
    bool throwOnStart = false;
    StartDone pendingStart;
    // The stop answers only when the test calls pendingStop.
    bool holdStop = false;
    StopDone pendingStop;
    std::optional<TranscriptDocument> savedDocument;
    // What the stop answers about the store refusing the document.
    std::optional<QString> saveFailure;
    std::vector<TranscriptTurn> turns;
    bool callFeed = true;
    std::vector<CallTapPlan> retargets;

private:
    CallTranscriptSession session_;
    CallLog& log_;
};

// Answers come from inside the call, on the caller's thread, unlike a worker with a queue.
// Loading, indexing, deleting everything and tidying are logged and their callbacks dropped.
struct FakeStoreWorker final : TranscriptStoreWorker {
    explicit FakeStoreWorker(CallLog& log) : log(log) {}
    void save(TranscriptDocument document, std::function<void(std::expected<void, Error>)> done) override {
        log.push_back("save " + document.id.toStdString());
        // The callback may be empty, and without saveAnswer the save stays pending for good.
        if (saveAnswer && done) {
            done(*saveAnswer);
        }
    }
    void remove(const QString& id, std::function<void(bool)> done) override {
        log.push_back("remove " + id.toStdString());
        // Reports false for any ID, as nothing is stored here.
        done(false);
    }
    void load(const QString& id, std::function<void(std::expected<TranscriptDocument, Error>)>) override {
        log.push_back("load " + id.toStdString());
    }
    void index(std::function<void(Entries)>) override { log.push_back("index"); }
    void deleteAll(std::function<void(int)>) override { log.push_back("delete all"); }
    void tidy(std::optional<QString>, TranscriptRetention, QDateTime, std::function<void(Entries)>) override {
        log.push_back("tidy store");
    }
    // This one has to return something, so an unset saveAnswer means success here, while in save
    // it means no answer.
    std::expected<void, Error> saveAfterQueued(const TranscriptDocument& document) override {
        log.push_back("save after queued " + document.id.toStdString());
        return saveAnswer.value_or(std::expected<void, Error>{});
    }
    CallLog& log;
    // How saves answer; none: they never do.
    std::optional<std::expected<void, Error>> saveAnswer;
};

struct FakeSavedOperations final : SavedTranscriptOperations {
    explicit FakeSavedOperations(CallLog& log) : log(log) {}
    void reloadSaved() override { log.push_back("reload"); }
    void refreshRetention() override { log.push_back("prune"); }
    void tidyAfterChange() override { log.push_back("tidy"); }
    void summarize(const QString& id) override { log.push_back("summarize " + id.toStdString()); }
    void stopRetentionTimer() override { log.push_back("retention timer stopped"); }
    // Kept so that a test can call back into the controller the way the saved operations would.
    void setHost(Host given) override { host = std::move(given); }
    // Writes the same text as the store's deleteAll, so the log alone does not tell the two apart.
    void deleteAll() override { log.push_back("delete all"); }
    void deleteTranscript(const QString& id) override { log.push_back("delete " + id.toStdString()); }
    void copyTranscript(const QString& id) override { log.push_back("copy " + id.toStdString()); }
    void addToShelf(const QString& id) override { log.push_back("shelf " + id.toStdString()); }
    CallLog& log;
    Host host;
};

struct FakePanel final : CallTranscriptPanel {
    void attach(NotchViewModel*) override { ++attaches; }
    // Visibility follows wanted at this point, so a change of wanted without an update stays
    // unseen, and the count shows how often the controller asked.
    void update() override {
        ++updates;
        visible = wanted;
    }
    bool isVisible() const override { return visible; }
    void orderOut() override {
        ++orderOuts;
        visible = false;
    }
    int attaches = 0;
    int updates = 0;
    int orderOuts = 0;
    bool visible = false;
};

// The call-notes panel's tabs with the panel's replace rule.
struct FakeTabs final : CallNotesTabHost {
    // A tab with the same ID is removed and the new one goes to the end: with a and b present,
    // setting a again leaves b, a.
    void setTab(const Tab& tab) override {
        std::erase_if(tabs, [&tab](const Tab& other) { return other.id == tab.id; });
        tabs.push_back(tab);
    }
    void removeTab(const QString& id) override {
        std::erase_if(tabs, [&id](const Tab& other) { return other.id == id; });
    }
    void showNotes() override { ++notesShown; }
    std::vector<Tab> tabs;
    int notesShown = 0;
};

// Lines of the feature's log category.
class TranscriptLogTrap {
public:
    TranscriptLogTrap() {
        // Qt takes a plain function as handler, which cannot capture this, so it finds the trap
        // through a static pointer. That allows one trap at a time, and the pointer is set before
        // the handler can run.
        current_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            // Messages of other categories are dropped while the trap is in place; they are not
            // passed on to the previous handler.
            if (current_ && QLatin1String(context.category) == QLatin1String("app.corvana.orbly.call-transcript")) {
                current_->lines.push_back(text.toStdString());
            }
        });
        // Switches the info level on for this category, and replaces rules set by an earlier call
        // of setFilterRules.
        QLoggingCategory::setFilterRules(QStringLiteral("app.corvana.orbly.call-transcript.info=true"));
    }
    ~TranscriptLogTrap() {
        // The old handler is put back before the pointer the trap's handler reads is cleared.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    std::vector<std::string> lines;

private:
    static inline TranscriptLogTrap* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Fixed, so that log entries built from it, such as "recorder for " and the ID, can be written out
// in a test.
inline const QString kSessionID = QStringLiteral("5B1C0E2A-6C1F-4B7E-9A53-0D2E8F7A1C11");
// The process the audio list in make pairs with the call app's bundle ID.
inline constexpr std::int32_t kCallPID = 77;

// The bundle ID stays the same even when another app name is given, so the call still matches the
// kCallPID process. The call starts at 9:00, one minute before startTranscribing confirms.
inline CallContext makeCall(const QString& id, const QString& app = QStringLiteral("Zoom")) {
    return CallContext(id, CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"), app, std::nullopt, std::nullopt,
                       QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), {});
}

// The controller over fakes, attached to an environment that records what it is asked.
class TranscriptFixture : public ::testing::Test {
public:
    using Event = CallTranscriptConsent::Event;
    using Phase = CallTranscriptConsent::Phase;

    TranscriptFixture() {
        settings.registerDefaults(CallTranscriptPreferences::defaults());
        // The one-time explainer is not what these tests are about.
        settings.setValue(CallTranscriptPreferences::explainerSeenKey, true);
    }

    void SetUp() override { make(); }

    // Builds the controller but does not attach it. A second call swaps in a new controller with
    // new fakes, while the settings, model, bus and log carry on, much like a restart.
    void make() {
        CallTranscriptController::Services services(settings, clock);
        services.schedule = timers.scheduler();
        services.systemEvents = &systemEvents;
        services.systemSupported = true;
        services.makeRecorder = [this](const CallTranscriptSession& session) -> std::unique_ptr<CallTranscriptRecorder> {
            log.push_back("recorder for " + session.id.toStdString());
            auto made = std::make_unique<FakeRecorder>(session, log);
            // Runs before the controller gets the recorder, which is the moment to set
            // throwOnStart or startAnswer for the first start.
            if (prepareRecorder) {
                prepareRecorder(*made);
            }
            // Points at the recorder made last and is valid while the controller keeps it. After
            // "recorder gone" it must not be used.
            recorder = made.get();
            return made;
        };
        auto worker = std::make_shared<FakeStoreWorker>(log);
        // Taken before the move, since the local pointer is empty afterwards.
        store = worker.get();
        services.store = std::move(worker);
        auto made = std::make_shared<FakeSavedOperations>(log);
        saved = made.get();
        services.saved = std::move(made);
        services.makePanel = [this](CallTranscriptModel&) -> std::unique_ptr<CallTranscriptPanel> {
            auto made = std::make_unique<FakePanel>();
            panel = made.get();
            return made;
        };
        services.extensions = [this] { return &registry; };
        services.tabs = [this]() -> CallNotesTabHost* { return &tabs; };
        services.systemAudioHeard = [this] { log.push_back("system audio granted"); };
        // One process belongs to the call app and one has no bundle ID, so a lookup has to cope
        // with both.
        services.audioProcesses = [] {
            return std::vector<AudioProcessInfo>{{kCallPID, QStringLiteral("us.zoom.xos")}, {90, std::nullopt}};
        };
        // Differs from both listed processes, so neither passes for the app itself.
        services.ownPID = 4242;
        services.bus = &bus;
        controller = std::make_unique<CallTranscriptController>(std::move(services), model);
    }

    FeatureEnvironment environment() {
        FeatureEnvironment env;
        env.bus = &bus;
        // An empty activity means the indicator is taken away. Payloads of another type leave no
        // entry.
        env.setActivity = [this](ActivitySource, const std::optional<LiveActivity>& activity) {
            if (!activity) {
                log.push_back("indicator cleared");
            } else if (const auto* payload = activity->get<CallTranscriptActivity>()) {
                log.push_back("indicator " + toString(payload->state).toStdString());
            }
        };
        env.peek = [this](const LiveActivity& activity, std::optional<double>) {
            if (const auto* payload = activity.get<CallTranscriptActivity>()) {
                log.push_back("peek " + toString(payload->state).toStdString());
            }
        };
        return env;
    }

    // Attached and switched on with the events of both settled.
    void startFeature() {
        // Attached first, so that what switching on sets off already finds the bus and the logging
        // hooks.
        controller->attach(environment());
        controller->setEnabled(true);
        settle();
    }

    // Lets queued hops and answers run.
    static void settle() {
        // An event handled in one round may post another, so a single pass could stop halfway
        // through a chain.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void setCall(const std::optional<CallContext>& call) {
        // The bus gets its own copy of the call, so the caller's may go. Passing nullopt ends the
        // current call.
        bus.setCurrentCall(call ? std::make_shared<const CallContext>(*call) : nullptr);
        settle();
    }

    // A call, the confirmation and the start: transcribing (when the recorder answers).
    void startTranscribing(const CallContext& call = makeCall(QStringLiteral("call-1"))) {
        setCall(call);
        // The start sheet has to be open before the acknowledgement, and that given before the
        // confirmation, as a user would do it. The confirmation carries a fixed time and
        // kSessionID, so the session is the same in each run.
        controller->openStart();
        controller->send(Event::setAcknowledged(true));
        controller->send(Event::confirmStart(QDateTime(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC), kSessionID));
        settle();
    }

    // Read by property name, as QML would, so tests compare phases as text.
    QString phase() const { return model.property("phase").toString(); }
    int gateEvents() const { return gateEventCount; }

    // Counts the gate events the controller sends (each publishes a new gate).
    void countGateEvents() {
        QObject::connect(&model, &CallTranscriptModel::consentChanged, [this] {
            // The signal covers the whole consent, so the gate is compared with the last one seen,
            // and other changes are not counted.
            const CallTranscriptGate now = model.consent().gate();
            if (!lastGate || *lastGate != now) {
                ++gateEventCount;
                lastGate = now;
            }
        });
        // The gate at this moment is the baseline and does not count as an event.
        lastGate = model.consent().gate();
    }

    // The controller is declared below the settings, fakes, model and log it works with, so it is
    // destroyed before them and can still write to the log as it goes.
    MemorySettingsStore settings;
    ManualClock clock;
    TranscriptScheduler timers;
    platform::FakeSystemEvents systemEvents;
    FeatureBus bus;
    PaletteExtensionRegistry registry;
    FakeTabs tabs;
    CallTranscriptModel model{CallTranscriptModel::Environment{}};
    CallLog log;
    std::function<void(FakeRecorder&)> prepareRecorder;
    // Null until the controller asks for its first recorder.
    FakeRecorder* recorder = nullptr;
    FakeSavedOperations* saved = nullptr;
    FakeStoreWorker* store = nullptr;
    FakePanel* panel = nullptr;
    std::unique_ptr<CallTranscriptController> controller;
    std::optional<CallTranscriptGate> lastGate;
    int gateEventCount = 0;
};

}  // namespace orbly::testing
