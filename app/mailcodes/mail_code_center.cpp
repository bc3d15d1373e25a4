/*
 * Runs the life of the mail-code centre: wiring, the bridge to the mail app, pairing and clock
 * corrections. start() connects the signals and ends in applyPreferences(), which opens or closes
 * the bridge to match the settings; bridge messages then enter through handle() and become cards
 * on the board in ui_. owners_ remembers which connection sent a card, so events go back to it and
 * no other connection can revoke the card. Changes to the board are followed by scheduleTimers(),
 * which expires cards, refreshes the panel and re-arms the timers.
 */
#include "app/mailcodes/mail_code_center.h"

#include "app/shell/clipboard_paster.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/bridge/bridge_protocol.h"
#include "kit/bridge/mail_code_text.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/platform.h"

#include <QCoreApplication>

#include <unistd.h>

namespace orbly {

// Fills the gaps in the environment, so clock, timers and bridge factory are set from here on.
// Nothing is connected or opened until start().
MailCodeCenter::MailCodeCenter(NotchViewModel& model, Environment environment, QObject* parent)
    : QObject(parent), model_(model), env_(std::move(environment)) {
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.timers) {
        ownTimers_ = std::make_unique<QtMailCodeTimers>();
        env_.timers = ownTimers_.get();
    }
    timers_ = env_.timers;
    if (!env_.bridges) {
        env_.bridges = [peers = env_.peers](const std::string& path) -> std::unique_ptr<MailCodeBridge> {
            return std::make_unique<ListenerMailCodeBridge>(path, peers);
        };
    }
    // Pasting needs all three services; without them paster_ stays null and copyCode() only
    // copies.
    if (env_.workspace && env_.keys && env_.clipboard) {
        paster_ = std::make_unique<ClipboardPaster>(*env_.workspace, *env_.keys, *env_.clipboard, env_.ownPid,
                                                    env_.pasteSchedule, env_.apps);
    }
    ui_.setNow(now());
    if (env_.settings) {
        prefs_ = MailCodePreferences::load(*env_.settings);
    }
    // The baseline against which clockJump() measures later clock changes.
    drift_ = WallClockDrift(now(), monotonic());
}

// stop() leaves the clipboard clear and the retire timers armed, so a copied code can still be
// cleared after the centre stops; destruction cancels whatever remains. stopTimers() comes second
// because stop() ends in a timer pass.
MailCodeCenter::~MailCodeCenter() {
    stop();
    stopTimers();
}

double MailCodeCenter::now() const {
    return env_.clock->now();
}

// With wall time 1000 and boot time 400 this gives 600; setting the clock 50 s ahead moves both,
// to 1050 and 450, and the result stays 600.
double MailCodeCenter::monotonic() const {
    // CLOCK_BOOTTIME: wall time minus the boot's wall time, so a resume is no jump.
    return env_.clock->now() - env_.clock->bootTime();
}

// A second call while started does nothing, so no signal is connected twice. The callbacks given
// to ui_ hold a QPointer and do nothing once the centre is gone.
void MailCodeCenter::start() {
    if (started_) {
        return;
    }
    started_ = true;
    const QPointer<MailCodeCenter> self(this);
    ui_.actions.copy = [self](const QString& id, bool paste) {
        if (self) {
            self->copyCode(id, paste);
        }
    };
    ui_.actions.open = [self](const QString& id) {
        if (self) {
            self->finish(id, BridgeEvent::open);
        }
    };
    ui_.actions.dismiss = [self](const QString& id) {
        if (self) {
            self->finish(id, BridgeEvent::dismissed);
        }
    };
    ui_.actions.page = [self](std::int64_t step) {
        if (self) {
            self->page(step);
        }
    };
    ui_.actions.hover = [self](bool hovered) {
        if (self) {
            self->hover(hovered);
        }
    };
    ui_.actions.allow = [self](bool allowed) {
        if (self) {
            self->answerPairing(allowed);
        }
    };
    if (env_.settings) {
        observers_.push_back(connect(env_.settings, &SettingsStore::changed, this, &MailCodeCenter::applyPreferences));
    }
    if (env_.clockChanges) {
        observers_.push_back(
            connect(env_.clockChanges, &platform::ClockChanges::clockDidChange, this, &MailCodeCenter::clockJump));
        // Started after the connection, so the first change it reports is heard.
        env_.clockChanges->start();
    }
    if (env_.systemEvents) {
        observers_.push_back(connect(env_.systemEvents, &platform::SystemEvents::screenLocked, this,
                                     [this] { setScreenLocked(true); }));
        observers_.push_back(connect(env_.systemEvents, &platform::SystemEvents::screenUnlocked, this,
                                     [this] { setScreenLocked(false); }));
        wakeObserver_ =
            connect(env_.systemEvents, &platform::SystemEvents::didWake, this, &MailCodeCenter::rebaseClock);
    }
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::geometryChanged, this, &MailCodeCenter::scheduleRefresh));
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::presentationChanged, this, &MailCodeCenter::scheduleRefresh));
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::earsVisibleChanged, this, &MailCodeCenter::scheduleRefresh));
    // Comes last because it may open the bridge, and by then the observers are in place.
    applyPreferences();
}

// Disconnects first, so no settings or system signal can reopen the bridge or show the panel
// during the teardown. askedThisSession_ is kept, so a later start() does not repeat an answered
// pairing question.
void MailCodeCenter::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    for (const auto& connection : observers_) {
        disconnect(connection);
    }
    observers_.clear();
    disconnect(wakeObserver_);
    wakeObserver_ = {};
    closeBridge();
    if (panel_) {
        panel_->orderOut();
    }
    // The ticker needs a visible panel; the deadline has nothing left to aim at.
    scheduleTimers();
}

// Cancels the timers and forgets their handles. An injected timer service can outlive the centre,
// so nothing may stay armed in it.
void MailCodeCenter::stopTimers() {
    if (ticker_) {
        timers_->cancel(*ticker_);
        ticker_.reset();
    }
    if (deadline_) {
        timers_->cancel(*deadline_);
        deadline_.reset();
    }
    if (clipboardClear_) {
        timers_->cancel(clipboardClear_->work);
        clipboardClear_.reset();
    }
    for (const auto& [id, timer] : retires_) {
        timers_->cancel(timer);
    }
    retires_.clear();
}

// Runs at start and again on settings changes, so it has to be repeatable: openBridge() returns at
// once when a bridge is open, and closing a closed one changes nothing.
void MailCodeCenter::applyPreferences() {
    if (!env_.settings) {
        return;
    }
    const MailCodePreferences loaded = MailCodePreferences::load(*env_.settings);
    const bool changed = loaded != prefs_;
    prefs_ = loaded;
    if (prefs_.enabled) {
        openBridge();
    } else {
        closeBridge();
    }
    // Announced only when the loaded values differ from the last ones; answerPairing() relies on
    // this to avoid a second message.
    if (changed && bridge_) {
        bridge_->broadcast(BridgeMessage::status(prefs_.state()));
    }
    if (!prefs_.enabled) {
        clearAll();
    }
}

void MailCodeCenter::openBridge() {
    if (bridge_) {
        return;
    }
    std::optional<std::filesystem::path> path = env_.socketPath;
    if (!path) {
        path = bridgeSocketPath(env_.paths);
    }
    if (!path || !ensurePrivateDirectory(path->parent_path())) {
        return;
    }
    std::unique_ptr<MailCodeBridge> bridge = env_.bridges(path->string());
    if (!bridge) {
        return;
    }
    const QPointer<MailCodeCenter> self(this);
    auto started = bridge->start(
        [self](std::int32_t connection, const BridgeMessage& message) {
            if (self) {
                self->handle(connection, message);
            }
        },
        [self](std::int32_t connection) {
            if (self) {
                self->connectionClosed(connection);
            }
        });
    // A bridge that cannot open stays closed, silently, until the next preferences pass.
    if (!started) {
        return;
    }
    // Kept only after a successful start, so a non-null bridge_ is a running one. handle() ignores
    // messages that come before this.
    bridge_ = std::move(bridge);
}

// Connections end with the bridge, so the waiting ones and the cards go too. bridge_ is already
// null when the board is cleared, so no event is sent for those cards.
void MailCodeCenter::closeBridge() {
    if (bridge_) {
        bridge_->stop();
        bridge_.reset();
    }
    pendingConnections_.clear();
    clearAll();
}

// The early return spares a publish and a timer pass when nothing shows, as when
// applyPreferences() calls this right after closeBridge().
void MailCodeCenter::clearAll() {
    if (ui_.board().cards.isEmpty() && !ui_.askingToPair()) {
        return;
    }
    ui_.board().clear();
    ui_.setAskingToPair(false);
    owners_.clear();
    ui_.publish();
    scheduleTimers();
}

void MailCodeCenter::handle(std::int32_t connection, const BridgeMessage& message) {
    if (!bridge_) {
        return;
    }
    if (message.asHello()) {
        BridgeHello reply{QStringLiteral("orbly"), std::nullopt, BridgeProtocol::features(), prefs_.state()};
        bridge_->send(BridgeMessage::hello(std::move(reply)), connection);
        // The connection is noted as waiting even if the question was already answered. Only an
        // answer sets askedThisSession_, so until then further hellos keep the question up.
        if (prefs_.enabled && !prefs_.paired) {
            pendingConnections_.insert(connection);
            if (!askedThisSession_) {
                ui_.setAskingToPair(true);
                refreshPanel();
            }
        }
    } else if (const BridgeCode* code = message.asCode()) {
        arrive(connection, *code);
    } else if (const BridgeLink* link = message.asLink()) {
        arrive(connection, *link);
    } else if (const auto* revoke = message.asRevoke()) {
        const auto owner = owners_.find(revoke->id);
        // A connection can revoke only a card it sent; an unknown id or another connection's card
        // is ignored.
        if (owner == owners_.end() || owner->second != connection) {
            return;
        }
        owners_.erase(owner);
        if (ui_.board().remove(revoke->id)) {
            ui_.publish();
            scheduleTimers();
        }
    }
    // Events and status from the mail app need nothing.
}

// A refusal is not stored: it holds through askedThisSession_ for the life of this object. An
// acceptance goes to the settings and is announced to the open connections.
void MailCodeCenter::answerPairing(bool allowed) {
    ui_.setAskingToPair(false);
    askedThisSession_ = true;
    if (allowed && env_.settings) {
        // Stored first, so the change the write reports finds nothing new to announce.
        prefs_.paired = true;
        env_.settings->setValue(MailCodePreferences::pairedKey, true);
        prefs_ = MailCodePreferences::load(*env_.settings);
        if (bridge_) {
            bridge_->broadcast(BridgeMessage::status(BridgeState::paired));
        }
    }
    pendingConnections_.clear();
    refreshPanel();
}

// Withdraws the pairing question when the last waiting connection has gone, without counting it as
// answered, so a later hello asks again. The cards this connection sent leave the board, as their
// events would have no receiver.
void MailCodeCenter::connectionClosed(std::int32_t connection) {
    pendingConnections_.remove(connection);
    if (pendingConnections_.isEmpty() && ui_.askingToPair()) {
        ui_.setAskingToPair(false);
    }
    bool removed = false;
    for (auto it = owners_.begin(); it != owners_.end();) {
        if (it->second == connection) {
            // remove() stands first so that it runs for each card; the other way round it would be
            // skipped once removed is true.
            removed = ui_.board().remove(it->first) || removed;
            it = owners_.erase(it);
        } else {
            ++it;
        }
    }
    if (removed) {
        ui_.publish();
    }
    scheduleTimers();
}

// Locking hides the panel but keeps the cards, which go on expiring, while arrive() drops new
// ones. Unlocking shows what is left.
void MailCodeCenter::setScreenLocked(bool locked) {
    screenLocked_ = locked;
    refreshPanel();
}

// Moves the stored deadlines along with a changed wall clock. The clipboard timer counts elapsed
// time and needs no re-arming; only the wall-clock plan it checks is shifted.
void MailCodeCenter::clockJump() {
    const std::optional<double> delta = drift_.update(now(), monotonic());
    if (!delta) {
        return;
    }
    ui_.board().shift(*delta);
    if (clipboardClear_) {
        clipboardClear_->plan.shift(*delta);
    }
    ui_.publish();
    scheduleTimers();
}

// Takes a new baseline after a wake without shifting anything, so time spent asleep counts against
// the cards.
void MailCodeCenter::rebaseClock() {
    drift_ = WallClockDrift(now(), monotonic());
}

void MailCodeCenter::scheduleRefresh() {
    // Hopped, so the refresh reads every value after it was stored; bursts run it once.
    if (refreshQueued_) {
        return;
    }
    refreshQueued_ = true;
    const QPointer<MailCodeCenter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                // Cleared before the refresh runs, so a change signalled during it queues another
                // pass instead of being lost.
                self->refreshQueued_ = false;
                self->refreshPanel();
            }
        },
        Qt::QueuedConnection);
}

// The environment holds plain pointers into the platform, the shield and the engine, so these and
// the model must outlive the centre. Clock, timers and bridge factory are left empty for the
// constructor to fill.
std::unique_ptr<ActivityCompanion> makeMailCodeCenter(platform::Platform& platform, NotchViewModel& model,
                                                      CaptureShield& shield, QQmlEngine* engine) {
    MailCodeCenter::Environment environment;
    environment.settings = &platform.settings();
    environment.peers = platform.bridgePeers();
    environment.systemEvents = &platform.systemEvents();
    environment.clockChanges = &platform.clockChanges();
    environment.clipboard = &platform.clipboard();
    environment.screenReader = &platform.screenReader();
    environment.workspace = &platform.workspace();
    environment.keys = &platform.keyPoster();
    environment.apps = &platform.installedApps();
    environment.ownPid = static_cast<std::int32_t>(::getpid());
    environment.screens = &platform.screens();
    environment.panels = &platform.panels();
    environment.shield = &shield;
    environment.engine = engine;
    return std::make_unique<MailCodeCenter>(model, std::move(environment));
}

}  // namespace orbly
