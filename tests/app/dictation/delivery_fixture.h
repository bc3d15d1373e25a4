/*
 * Builds the chain from a spoken sentence to its destination for tests of delivery, voice notes
 * and commands. `dictate` drives the controller through one run, the controller hands the text to
 * the delivery, and the delivery inserts it, copies it or sends it through the note router.
 * Everything at the ends is a fake that records what it got. The services are lambdas over the
 * fixture's fields, so a test can change most fields between runs. A different router or history
 * has to be set up before `start`, which connects the controller and turns it on.
 */
#pragma once

#include "app/dictation/dictation_commands.h"
#include "app/dictation/final_text_delivery.h"
#include "app/dictation/voice_note_router.h"
#include "platform/calendar/task_store.h"

#include "tests/app/dictation/dictation_controller_fixture.h"

#include <QTimeZone>

#include <memory>
#include <vector>

namespace orbly::testing {

// An inserter the test answers: each request waits until `complete` unless `answer` is
// set, which answers at once.
struct HeldInserter {
    // `done` stays empty for a request that was answered at once, and is emptied when `complete`
    // takes it.
    struct Request {
        QString text;
        DictationContext context;
        TextInserter::Completion done;
        std::optional<platform::RunningApplication> app = std::nullopt;
    };
    std::vector<Request> requests;
    std::optional<TextInserter::Result> answer = TextInserter::Result(TextInserter::Inserted{QStringLiteral("Editor")});

    // The request is recorded before its completion runs, so code called from the completion
    // already finds it in `requests`.
    void insert(const QString& text, const DictationTarget& target, TextInserter::Completion done) {
        if (answer) {
            requests.push_back({text, target.context, {}, target.app});
            done(*answer);
            return;
        }
        requests.push_back({text, target.context, std::move(done), target.app});
    }
    // Answers the newest request, which must have come in while `answer` was unset and can be
    // answered once. The completion is moved out first because it may cause another insertion, and
    // the vector could then move its elements while one of them is being called.
    void complete(TextInserter::Result result) {
        auto done = std::move(requests.back().done);
        done(std::move(result));
    }
};

// The history in memory, its switch read on each entry.
struct MemoryHistory final : DictationHistorySink {
    explicit MemoryHistory(std::function<bool()> enabled) : enabled(std::move(enabled)) {}
    bool historyEnabled() const override { return enabled(); }
    // Disabled entries are passed on as well; `add` gets the state of the switch and its result is
    // returned as it is.
    bool record(const DictationHistoryEntry& entry) override { return history.add(entry, historyEnabled()); }

    std::function<bool()> enabled;
    DictationHistory history;
};

// A link question on a card that only records it.
struct RecordingLinkCard final : DictationLinkCard {
    // The two callbacks are kept and not called, so the test decides the answer by calling
    // `onStart` or `onCancel` itself.
    void showConfirm(const std::optional<QString>& appName, std::function<void()> start,
                     std::function<void()> cancel) override {
        shownFor.push_back(appName);
        onStart = std::move(start);
        onCancel = std::move(cancel);
        showing = true;
    }
    bool showsConfirm() const override { return showing; }
    // Calls neither callback, and counts also when no question is showing; a test that compares
    // `hides` has to allow for that.
    void hide() override {
        showing = false;
        ++hides;
    }

    std::vector<std::optional<QString>> shownFor;
    std::function<void()> onStart;
    std::function<void()> onCancel;
    bool showing = false;
    int hides = 0;
};

// The controller over a driven engine with the real delivery, router and commands wired
// in as the app wires them, over a held inserter, fake notes and a fake task store.
struct DeliveryFixture {
    // Declared first and so destroyed last, after the delivery and the commands that its
    // controller's callbacks use. The destructor therefore drops the controller early.
    ControllerFixture c;
    HeldInserter inserter;
    bool historyOn = true;
    // Looks at `historyOn` for each entry, so a test can switch the history off between two runs.
    MemoryHistory history{[this] { return historyOn; }};
    // Where delivery records; set before `useRouter` to record elsewhere.
    DictationHistorySink* historySink = &history;
    // The notes: none (no store), or whether there is room.
    std::optional<bool> notesHaveRoom = true;
    QStringList notes;
    std::shared_ptr<platform::FakeTaskStore> tasks = std::make_shared<platform::FakeTaskStore>();
    std::unique_ptr<VoiceNoteRouter> router;
    std::unique_ptr<FinalTextDelivery> delivery;
    std::unique_ptr<DictationCommands> commands;
    std::shared_ptr<RecordingLinkCard> linkCard = std::make_shared<RecordingLinkCard>();
    std::optional<HotKeySpec> registeredShortcut;
    QStringList copied;
    int beeps = 0;
    QStringList opened;
    bool screenLocked = false;
    CompiledDictionary dictionary = CompiledDictionary::empty();
    // What the app's capture reports when a run starts.
    DictationTarget target;

    DeliveryFixture() {
        VoiceNoteRouter::Services routerServices;
        routerServices.addNote = [this](const QString& text) -> std::optional<bool> {
            // True for an optional that holds true. With no store or no room the text is not
            // noted, and the returned value tells the router which of the two it was.
            if (notesHaveRoom == true) {
                notes << text;
            }
            return notesHaveRoom;
        };
        routerServices.tasks = tasks;
        // Runs the work inside the call, so a task is already in the fake store when the router
        // returns.
        routerServices.runTasks = [](std::function<void()> work) { work(); };
        // A fixed time zone keeps dates in spoken tasks independent of the machine that runs the
        // test.
        routerServices.calendar = Calendar(QTimeZone("Europe/Berlin"));
        useRouter(std::move(routerServices));

        DictationCommands::Services commandServices(*c.timers.clock);
        commandServices.scheduler = c.timers.scheduler();
        commandServices.card = linkCard;
        commandServices.registeredShortcut = [this] { return registeredShortcut; };
        commandServices.targetAppName = [] { return std::optional<QString>(QStringLiteral("Editor")); };
        commandServices.openHistory = [this] { opened << QStringLiteral("history"); };
        commandServices.openDictionary = [this] { opened << QStringLiteral("dictionary"); };
        commandServices.openSetup = [this] { opened << QStringLiteral("setup"); };
        commands = std::make_unique<DictationCommands>(std::move(commandServices));
    }

    // A router over these services, and a delivery that sends notes through it; before `start`.
    void useRouter(VoiceNoteRouter::Services routerServices) {
        // The delivery holds a plain pointer to the router, so it has to go before the router is
        // replaced. `start` gives the controller to the delivery that exists then; one made later
        // would have none.
        delivery.reset();
        router = std::make_unique<VoiceNoteRouter>(std::move(routerServices));
        FinalTextDelivery::Services services(*c.timers.clock);
        services.scheduler = c.timers.scheduler();
        services.insert = [this](const QString& text, const DictationTarget& target, TextInserter::Completion done) {
            inserter.insert(text, target, std::move(done));
        };
        services.copyToClipboard = [this](const QString& text) { copied << text; };
        services.router = router.get();
        services.history = historySink;
        services.liveState = &c.live;
        services.beep = [this] { ++beeps; };
        services.captureTarget = [] { return DictationTarget{}; };
        delivery = std::make_unique<FinalTextDelivery>(std::move(services));
    }

    // The controller's services call into `delivery` and `commands`, which would otherwise be
    // destroyed before it.
    ~DeliveryFixture() {
        c.controller.reset();
    }

    // The order matters: the controller is built from services that look up `delivery` and
    // `commands` when called, both then learn about the controller, and it is attached and enabled
    // last, so that no run can start half connected.
    void start() {
        DictationController::Services services = c.services();
        services.deliver = [this](DictationDeliveryRequest request,
                                  std::function<void(std::optional<DictationActivity::Phase>)> end) {
            delivery->deliver(std::move(request), std::move(end));
        };
        services.compiledDictionary = [this] { return dictionary; };
        services.captureTarget = [this] { return target; };
        services.isScreenLocked = [this] { return screenLocked; };
        services.runStarting = [this] { commands->dismissLinkConfirmation(false); };
        // Sleep closes an open link question in the same way as the start of a new run does.
        services.willSleep = services.runStarting;
        services.enabledChanged = [this](bool enabled) {
            if (!enabled) {
                commands->dismissLinkConfirmation(false);
                delivery->forgetLastInserted();
            }
        };
        c.controller = std::make_unique<DictationController>(std::move(services));
        delivery->setController(c.controller.get());
        commands->setController(c.controller.get());
        FeatureEnvironment environment;
        environment.bus = &c.bus;
        environment.host = NotchHostRef(&c.host, &c.hostObject);
        // An empty activity is recorded too, so the list also shows when the controller cleared
        // it.
        environment.setActivity = [this](ActivitySource, const std::optional<LiveActivity>& activity) {
            c.activities.push_back(activity);
        };
        environment.peek = [this](const LiveActivity& activity, std::optional<double>) {
            if (const auto* dictation = activity.get<DictationActivity>()) {
                c.peeks.push_back(*dictation);
            }
        };
        c.controller->attach(environment);
        c.controller->setEnabled(true);
    }

    // A held run that hears `spoken` and is let go; the delivery then runs.
    void dictate(const QString& spoken, bool voiceNote = false) {
        c.controller->handleTrigger(true, voiceNote);
        c.settle();
        c.engine->yield(DictationEvent::ready());
        c.settle();
        c.engine->speak(spoken);
        c.settle();
        c.advance(1.0);
        c.release();
        c.settle();
    }

    QStringList messages() const {
        QStringList titles;
        for (const NotchMessage& message : c.host.messages) {
            titles << message.title();
        }
        return titles;
    }
};

}  // namespace orbly::testing
