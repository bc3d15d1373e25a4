// The call-notes controller: its life with the hub, the road from call signals to call
// events, and the notes.
#include "app/calls/call_notes_controller.h"

#include "app/calls/call_notes_panel_tabs.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/transcripts/call_tap_plan.h"
#include "kit/foundation/l10n.h"
#include "platform/feedback/screen_reader.h"
#include "platform/platform.h"

#include <QPointer>
#include <QUuid>

#include <cmath>

namespace orbly {

// Turns call signals into an open note, a call on the feature bus and a panel that shows or hides.
// handleSignal() stamps each signal with one time and passes it to policy_, whose answer is a list
// of events that handleEvents() carries out. A timed wait covers the call end that no signal
// brings, and comes back through deadlineFired(). policy_.current is the call and currentNote_ the
// open note; the two can differ, because a note stays open after its call. attach() must run
// before signals can arrive, and they are dropped until setEnabled(true).
const QString CallNotesController::lastKeyKey = QStringLiteral("callNotes.lastKey");
const QString CallNotesController::extensionID = QStringLiteral("callnotes");

// makeConfiguration() reads services_ and prefs_, so the class must keep both declared ahead of
// policy_: members are initialised in declaration order, whatever the order here.
CallNotesController::CallNotesController(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      prefs_(CallNotesPreferences::load(services_.platform.settings())),
      policy_(makeConfiguration()),
      hotKey_(services_.platform.hotKeys()) {
    // With this default in place, rescheduleDeadline() can call the scheduler without testing it.
    if (!services_.schedule) {
        services_.schedule = mainThreadTimerScheduler();
    }
    // The prompter gets plain pointers to the settings and the clock, so both have to outlive this
    // controller.
    TeleprompterController::Environment prompter;
    prompter.settings = &services_.platform.settings();
    prompter.clock = &services_.clock;
    prompter.makeEngine = services_.makeDictationEngine;
    if (platform::MicrophoneProbe* microphone = services_.platform.permissions().microphone.get()) {
        prompter.soundInput = [microphone] { return microphone->soundInput(); };
    }
    // The UI model is built on the prompter, so the prompter comes first; the member order also
    // destroys the model before it.
    prompter_ = std::make_unique<TeleprompterController>(prefs_, std::move(prompter));
    ui_ = std::make_unique<CallNotesUIModel>(*prompter_);
    // The bus holds the target weakly; it lives as long as the controller.
    struct Target final : DictationTextTarget {
        // Turns null with the controller, so a target that someone still holds answers false
        // instead of calling a dead object.
        QPointer<CallNotesController> owner;
        bool insertDictation(const QString& text) override { return owner && owner->insertDictatedText(text); }
    };
    auto target = std::make_shared<Target>();
    target->owner = this;
    dictationTarget_ = std::move(target);
}

CallNotesController::~CallNotesController() {
    if (FeatureBus* b = bus()) {
        b->resignDictationTarget(dictationTarget_.get());
    }
}

// The clock counts seconds and the date needs whole milliseconds; rounding rather than cutting
// turns 12.3456 s into 12346 ms, not 12345.
QDateTime CallNotesController::now() const {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(services_.clock.now() * 1000.0)),
                                          Qt::UTC);
}

// The bus from attach() wins over the one in the services. Both can be missing, so callers test
// the result for null.
FeatureBus* CallNotesController::bus() const {
    if (env_ && env_->bus) {
        return env_->bus;
    }
    return services_.bus;
}

// Copies the preferences as they are now. A later change does not reach the policy by itself;
// settingsChanged() has to pass it on.
CallDetectionPolicy::Configuration CallNotesController::makeConfiguration() const {
    return {CallAppCatalog::standard(), services_.ownBundleIDs, endGrace, prefs_.useCalendar};
}

// A second call returns at once, so the handlers and the text connection are set up a single time.
// They stay in place while the feature is switched off and on.
void CallNotesController::attach(const FeatureEnvironment& environment) {
    if (env_) {
        return;
    }
    env_ = environment;
    policy_ = CallDetectionPolicy(makeConfiguration());
    QPointer<CallNotesController> self(this);
    services_.detector->onSignal = [self](const CallSignal& signal) {
        if (self) {
            self->handleSignal(signal);
        }
    };
    installActions();
    if (env_->model) {
        ui_->scratchpad = env_->model->services().scratchpad;
    }
    prompter_->onExit = [self] {
        if (self) {
            self->setMode(CallNotesMode::notes());
        }
    };
    tabs().showNotesHandler = [self] {
        if (self) {
            self->setMode(CallNotesMode::notes());
        }
    };
    // Only changes after this moment, each once.
    cancellables_.push_back(connect(ui_.get(), &CallNotesUIModel::textChanged, this,
                                    [this] { noteTextChanged(ui_->text()); }));
}

void CallNotesController::detach() {
    // Switching off comes before the panel is dropped, because disable() ends the call, saves the
    // note and updates the panel.
    if (enabled_) {
        enabled_ = false;
        disable();
    }
    // These connections date from attach(); those made by enable() are already released by
    // disable().
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    hotKey_.unregisterKey();
    if (panel_) {
        panel_->orderOut();
        panel_.reset();
    }
}

void CallNotesController::setEnabled(bool enabled) {
    // Equal values stop here, so enable() and disable() alternate and the connections made in
    // enable() are not doubled.
    if (enabled == enabled_) {
        return;
    }
    // Set before enable() starts the detector: handleSignal() tests this flag and would drop a
    // signal raised during the start.
    enabled_ = enabled;
    if (enabled) {
        enable();
    } else {
        disable();
    }
}

void CallNotesController::enable() {
    // Settings are not watched while the feature is off, so the preferences are read again before
    // the policy is built from them.
    prefs_ = CallNotesPreferences::load(services_.platform.settings());
    policy_ = CallDetectionPolicy(makeConfiguration());
    if (prefs_.detect) {
        services_.detector->start();
    }
    registerExtension();
    if (services_.store) {
        services_.store->prune(prefs_.retention, now(), {});
    }
    observers_.push_back(connect(&services_.platform.settings(), &SettingsStore::changed, this,
                                 [this](const QStringList&) { settingsChanged(); }));
    observing_ = true;
    if (env_ && env_->model) {
        NotchViewModel* model = env_->model;
        // Waits for the next turn of the event loop, so the panel is updated after the code that
        // raised the signal has returned.
        const auto queuedUpdate = [this] { nextTurn([this] { updatePanel(); }); };
        liveCancellables_.push_back(connect(model, &NotchViewModel::geometryChanged, this, queuedUpdate));
        liveCancellables_.push_back(connect(model, &NotchViewModel::presentationChanged, this, queuedUpdate));
        liveCancellables_.push_back(connect(model, &NotchViewModel::earsVisibleChanged, this, queuedUpdate));
        if (CalendarService* calendar = model->services().calendar) {
            // The calendar can be destroyed between its signal and the queued task, so the task
            // tests this pointer before reading the events.
            QPointer<CalendarService> source(calendar);
            liveCancellables_.push_back(connect(calendar, &CalendarService::eventsChanged, this, [this, source] {
                nextTurn([this, source] {
                    if (source) {
                        calendarEventsChanged(source->events());
                    }
                });
            }));
        }
    }
    QPointer<CallNotesController> self(this);
    hotKey_.onPress = [self] {
        if (self) {
            self->capture(QString());
        }
    };
}

// Sources stop first, then pending waits are cancelled, and then the current call is ended by
// hand. The other way round, a late signal or timer could act on a state already taken down.
void CallNotesController::disable() {
    services_.detector->stop();
    if (PaletteExtensionRegistry* registry = services_.extensions ? services_.extensions() : nullptr) {
        registry->unregisterExtension(extensionID);
    }
    for (auto* list : {&observers_, &liveCancellables_}) {
        for (const auto& connection : *list) {
            disconnect(connection);
        }
        list->clear();
    }
    observing_ = false;
    // A deadline wait already handed to the scheduler cannot be withdrawn; the new number makes it
    // do nothing when it comes due.
    ++deadlineGeneration_;
    cancelHide();
    // Ends the call at once, without the grace period, yet by the usual path, so its note is saved
    // and old notes are pruned. This needs policy_.current, so the policy is replaced afterwards.
    if (policy_.current) {
        handleEvents({CallEvent{CallEvent::Kind::ended, *policy_.current}}, now());
    }
    policy_ = CallDetectionPolicy(makeConfiguration());
    if (FeatureBus* b = bus()) {
        b->setCurrentCall(nullptr);
        b->setCallModeActive(false);
    }
    prompter_->stop();
    saveNow();
    // The ended event above may have scheduled a hide again, so the earlier cancel is not enough.
    cancelHide();
    wantsVisible_ = false;
    updatePanel();
}

void CallNotesController::settingsChanged() {
    const CallNotesPreferences old = prefs_;
    prefs_ = CallNotesPreferences::load(services_.platform.settings());
    // Writes to settings outside these preferences end here, without touching the detector or the
    // panel.
    if (old == prefs_) {
        return;
    }
    if (old.detect != prefs_.detect) {
        if (prefs_.detect) {
            services_.detector->start();
        } else {
            services_.detector->stop();
            // Without detection nothing would report the end of a detected call, so it is ended
            // now. A call started by hand goes on.
            if (policy_.current && policy_.current->source != CallDetectionSource::manual) {
                const QDateTime date = now();
                handleEvents(policy_.handle(CallSignal::manualEnd(), date), date);
            }
        }
    }
    if (old.useCalendar != prefs_.useCalendar) {
        // Changed in place, because a new policy would forget the call in progress.
        policy_.configuration.useCalendar = prefs_.useCalendar;
    }
    if (old.retention != prefs_.retention && services_.store) {
        // The open note is named as protected, so a shorter retention does not take the file being
        // edited.
        QSet<QString> protectedKeys;
        if (currentNote_) {
            protectedKeys.insert(currentNote_->key);
        }
        services_.store->prune(prefs_.retention, now(), protectedKeys);
    }
    updatePanel();
}

void CallNotesController::handleSignal(const CallSignal& signal) {
    if (!enabled_) {
        return;
    }
    const QDateTime date = now();
    // A lock pauses the prompter and saves; an unlock does not resume it here. The signal is not
    // used up and still reaches the policy below.
    if (const auto* locked = std::get_if<CallSignal::ScreenLocked>(&signal.value)) {
        screenLocked_ = locked->locked;
        if (screenLocked_) {
            prompter_->pause();
            saveNow();
        }
        updatePanel();
    }
    // The calendar match goes to the policy ahead of the microphone change, so a call that starts
    // from that change can already know its event. Without a calendar an empty list is matched.
    if (std::holds_alternative<CallSignal::InputCapturers>(signal.value) && prefs_.useCalendar && env_) {
        CalendarService* calendar = env_->model ? env_->model->services().calendar : nullptr;
        const QList<AgendaEvent> events = calendar ? calendar->events() : QList<AgendaEvent>{};
        apply(CallSignal::calendarEvent(CallCalendarMatcher::match(events, date, calendarLead)), date);
    }
    apply(signal, date);
    // Runs after the signal is applied, since that may have started or ended the call whose
    // processes are looked up. The deadline comes last, when the policy has settled.
    refreshProcessIDs(date);
    rescheduleDeadline();
}

void CallNotesController::apply(const CallSignal& signal, const QDateTime& date) {
    handleEvents(policy_.handle(signal, date), date);
}

void CallNotesController::calendarEventsChanged(const QList<AgendaEvent>& events) {
    if (!enabled_ || !prefs_.useCalendar) {
        return;
    }
    // With no call and a silent microphone there is nothing to match yet; handleSignal() matches
    // afresh when the capturing apps change.
    if (!policy_.current && !services_.detector->micInUse()) {
        return;
    }
    const QDateTime date = now();
    apply(CallSignal::calendarEvent(CallCalendarMatcher::match(events, date, calendarLead)), date);
}

// Collects ids from two tables: processes listed under exactly the call's bundle IDs, and sound
// output processes whose bundle passes the looser CallTapTargets test against the call's app. The
// policy answers with events if that changes the call.
void CallNotesController::refreshProcessIDs(const QDateTime& date) {
    if (!policy_.current) {
        return;
    }
    std::vector<std::int32_t> ids;
    const CallDetector& detector = *services_.detector;
    for (const QString& bundleID : policy_.callBundleIDs()) {
        const auto it = detector.pidsByBundle().find(bundleID);
        if (it != detector.pidsByBundle().end()) {
            ids.insert(ids.end(), it->begin(), it->end());
        }
    }
    if (const auto& app = policy_.current->appBundleID) {
        for (auto it = detector.outputPIDsByBundle().begin(); it != detector.outputPIDsByBundle().end(); ++it) {
            if (CallTapTargets::matches(it.key(), *app)) {
                ids.insert(ids.end(), it->begin(), it->end());
            }
        }
    }
    handleEvents(policy_.updateProcessIDs(std::move(ids)), date);
}

void CallNotesController::rescheduleDeadline() {
    // Counted up even when no deadline follows, so a wait set for an earlier deadline is cancelled
    // as well.
    const std::uint64_t generation = ++deadlineGeneration_;
    if (!policy_.endDeadline) {
        return;
    }
    // The slack makes the timer land just after the deadline, so that tick() finds it passed. With
    // 2500 ms left the wait is 2.55 s.
    const double delay = static_cast<double>(now().msecsTo(*policy_.endDeadline)) / 1000.0 + deadlineSlack;
    QPointer<CallNotesController> self(this);
    services_.schedule(delay, [self, generation] {
        if (self && self->deadlineGeneration_ == generation) {
            self->deadlineFired();
        }
    });
}

void CallNotesController::deadlineFired() {
    const QDateTime date = now();
    handleEvents(policy_.tick(date), date);
    refreshProcessIDs(date);
    // If the policy still has a deadline after the tick, a new wait is set; otherwise this ends
    // the chain.
    rescheduleDeadline();
}

// Carries out the events in their given order. The bus and the store may both be missing, and the
// rest still runs.
void CallNotesController::handleEvents(const QList<CallEvent>& events, const QDateTime& date) {
    FeatureBus* b = bus();
    for (const CallEvent& event : events) {
        const CallContext& call = event.context;
        switch (event.kind) {
        case CallEvent::Kind::started: {
            if (b) {
                // The bus gets its own unchanging copy; an update puts a new one in its place, so
                // a reader holding the old one does not see it change.
                b->setCurrentCall(std::make_shared<const CallContext>(call));
                b->setCallModeActive(true);
            }
            ui_->setCall(call);
            cancelHide();
            // The note is opened even if the panel stays hidden, so it is ready when the panel is
            // shown later.
            openNote(call, date);
            if (!wantsVisible_) {
                CallAutoShowPolicy autoShow = prefs_.autoShowPolicy();
                autoShow.hideDelay = hideDelay;
                if (autoShow.shouldShow(call, screenLocked_) && enabled_) {
                    // Returns at once when openNote() has already opened this call's note.
                    ensureNote();
                    wantsVisible_ = true;
                    cancelHide();
                    refreshRecent();
                    updatePanel();
                }
            }
            if (wantsVisible_) {
                services_.platform.screenReader().announce(L10n::format(
                    QStringLiteral("CallNotes"), QStringLiteral("Call started: %@"), {call.displayTitle()}));
            }
            break;
        }
        case CallEvent::Kind::updated: {
            std::optional<QString> oldKey;
            if (b && b->currentCall()) {
                // The old key has to be read before the bus gets the updated call, which may give
                // a different key.
                oldKey = b->currentCall()->noteKey(services_.calendar);
            }
            if (b) {
                b->setCurrentCall(std::make_shared<const CallContext>(call));
            }
            ui_->setCall(call);
            const QString newKey = call.noteKey(services_.calendar);
            // The note moves along only if it is the one open under the old key. Another note
            // opened during the call is left alone.
            if (oldKey && newKey != *oldKey && currentNote_ && currentNote_->key == *oldKey) {
                rekeyNote(*oldKey, call, date);
            }
            break;
        }
        case CallEvent::Kind::ended: {
            if (b) {
                // An end that arrives for one call must not clear another that has taken its place
                // on the bus.
                if (b->currentCall() && b->currentCall()->id == call.id) {
                    b->setCurrentCall(nullptr);
                }
                b->setCallModeActive(false);
            }
            ui_->setCall(std::nullopt);
            // Saved before pruning, so the last typed text is on disk. The note stays open after
            // the call and is therefore protected.
            saveNow();
            if (services_.store) {
                QSet<QString> protectedKeys;
                if (currentNote_) {
                    protectedKeys.insert(currentNote_->key);
                }
                services_.store->prune(prefs_.retention, date, protectedKeys);
            }
            if (wantsVisible_) {
                // The panel stays if the setting says so, if it is pinned, or if it has the
                // keyboard. Otherwise it hides 10 seconds after the event's date.
                const bool keep = !prefs_.hideAfterCall || prefs_.pinned || (panel_ && panel_->isKey());
                if (!keep) {
                    scheduleHide(date.addMSecs(static_cast<qint64>(hideDelay * 1000)));
                }
            }
            break;
        }
        }
    }
    if (wantsVisible_) {
        refreshRecent();
    }
}

void CallNotesController::refreshRecent() {
    if (services_.store) {
        ui_->setRecent(services_.store->all());
    }
}

QString CallNotesController::templateBody(const std::optional<CallContext>& call, const QDateTime& date) const {
    const CallTemplateContext context =
        call ? CallTemplateContext(*call, services_.locale, services_.timeZone)
             : CallTemplateContext(CallNoteText::call(), date, std::nullopt, services_.locale, services_.timeZone);
    return context.render(prefs_.noteTemplate());
}

// The key decides between an existing note and a new one; the rendered template is offered as the
// body for a new one. If the store gives nothing back, the note open before stays open.
void CallNotesController::openNote(const CallContext& call, const QDateTime& date) {
    if (!services_.store) {
        return;
    }
    const auto note = services_.store->loadOrCreate(call.noteKey(services_.calendar), call.displayTitle(),
                                                    templateBody(call, date), date);
    if (note) {
        setCurrentNote(*note);
    }
}

void CallNotesController::setCurrentNote(const CallNote& note) {
    // saveNow() writes the open note, so it must run before currentNote_ is replaced. For the same
    // key it is skipped, as the caller brings the newer text.
    if (!currentNote_ || currentNote_->key != note.key) {
        saveNow();
    }
    currentNote_ = note;
    diskBody_ = note.body;
    watchNotesFolder();
    ui_->setNoteKey(note.key);
    ui_->setNoteTitle(note.title);
    // Setting the text raises textChanged, which leads to noteTextChanged(); by now currentNote_
    // and diskBody_ already belong to the new note.
    if (ui_->text() != note.body) {
        ui_->setText(note.body);
    }
    services_.platform.settings().setValue(lastKeyKey, note.key);
}

// Picks the note to show. During a call it is the call's own note. Otherwise it is the one already
// open, then the last one remembered in the settings, and a new one if that cannot be loaded.
void CallNotesController::ensureNote() {
    if (!policy_.current) {
        if (currentNote_) {
            return;
        }
        if (services_.store) {
            if (const auto key = services_.platform.settings().stringValue(lastKeyKey)) {
                if (const auto note = services_.store->load(*key)) {
                    setCurrentNote(*note);
                    return;
                }
            }
        }
        newNote();
        return;
    }
    if (currentNote_ && currentNote_->key == policy_.current->noteKey(services_.calendar)) {
        return;
    }
    openNote(*policy_.current, now());
}

void CallNotesController::newNote() {
    if (!services_.store) {
        return;
    }
    const QDateTime date = now();
    // This call is never started; it exists to derive the key by the same rule as for real calls.
    const CallContext moment(QUuid::createUuid().toString(QUuid::WithoutBraces), CallDetectionSource::manual,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, date, {});
    QString key = moment.noteKey(services_.calendar);
    // If the key is taken, loadOrCreate() would open the old note instead of a new one. Four
    // characters of a fresh UUID set them apart, as in "key-3fa2".
    if (services_.store->load(key)) {
        key += QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(4).toLower();
    }
    const auto note = services_.store->loadOrCreate(key, CallNoteText::call(), templateBody(std::nullopt, date), date);
    if (note) {
        setCurrentNote(*note);
        setMode(CallNotesMode::notes());
    }
    if (wantsVisible_) {
        refreshRecent();
    }
}

// Moves the open note to the key of the updated call. Text typed by the user is kept; a note still
// equal to its template is filled in again from the new call details.
void CallNotesController::rekeyNote(const QString& oldKey, const CallContext& call, const QDateTime& date) {
    if (!services_.store) {
        return;
    }
    // The store moves the file, so the latest text has to be in it first.
    saveNow();
    const QString newBody = templateBody(call, date);
    // Rendered with the note's own title and creation time, so the result can equal the text it
    // began with. Today's values would make an untouched note look edited.
    const CallTemplateContext oldContext(currentNote_ ? currentNote_->title : call.displayTitle(),
                                         currentNote_ ? currentNote_->createdAt : date, std::nullopt,
                                         services_.locale, services_.timeZone);
    const QString oldTemplate = oldContext.render(prefs_.noteTemplate());
    const auto moved = services_.store->rekey(oldKey, call.noteKey(services_.calendar), oldTemplate, date);
    // Empty at either level means no note was moved, so the call gets its note under the new key
    // in the ordinary way.
    if (!moved || !*moved) {
        openNote(call, date);
        return;
    }
    CallNote note = **moved;
    // The old key's file is gone: flushing the old note on the switch would bring it back.
    currentNote_.reset();
    if (note.isUntouched(oldTemplate)) {
        note.body = newBody;
        note.title = call.displayTitle();
        (void)services_.store->save(note);
    }
    setCurrentNote(note);
}

void CallNotesController::systemWillSleep() {
    asleep_ = true;
    prompter_->pause();
    saveNow();
    updatePanel();
}

void CallNotesController::systemDidWake() {
    asleep_ = false;
    // Calls may have begun or ended during sleep, so the detector is asked to look again. The
    // prompter stays paused here.
    services_.detector->refresh();
    updatePanel();
}

// With the feature off or no bus, call mode counts as inactive, and the policy decides on that
// basis. adjustEars() follows the same rule.
bool CallNotesController::allowsPeek(const LiveActivity& activity) const {
    const bool callMode = enabled_ && bus() && bus()->callModeActive();
    return prefs_.callModePolicy().allowsPeek(activity, callMode);
}

EarLayout CallNotesController::adjustEars(const EarLayout& layout) const {
    const bool callMode = enabled_ && bus() && bus()->callModeActive();
    return prefs_.callModePolicy().filterEars(layout, callMode);
}

void CallNotesController::nextTurn(std::function<void()> task) {
    // Qt drops the queued call if this object is destroyed first, which is why tasks may capture
    // it directly.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace orbly
