// The call-notes controller and its panel: when it shows, where, its modes and the hide
// after a call.
#include "app/calls/call_notes_controller.h"

#include "app/calls/call_notes_panel_tabs.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_view_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QPointer>

namespace orbly {

namespace {

// Half-open on both axes, so a point on the border of two adjoining screens belongs to one of
// them: with screens spanning 0 to 1920 and 1920 to 3840, x = 1920 falls in the second.
bool containsPoint(const Rect& rect, Point point) {
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

}  // namespace

bool CallNotesController::panelVisible() const {
    return panel_ && panel_->isVisible();
}

bool CallNotesController::panelKey() const {
    return panel_ && panel_->isKey();
}

// Can leave panel_ null, when no factory is set or the factory returns nothing. Callers must check
// it; updatePanel tries again on its next pass that wants the panel shown.
void CallNotesController::makePanel() {
    if (!services_.makePanel) {
        return;
    }
    panel_ = services_.makePanel();
    if (!panel_) {
        return;
    }
    QPointer<CallNotesController> self(this);
    panel_->onCancel = [self] {
        if (self) {
            self->escapePressed();
        }
    };
    panel_->onKeyChanged = [self](bool key) {
        if (self) {
            self->windowKeyChanged(key);
        }
    };
}

void CallNotesController::updatePanel() {
    const NotchViewModel* model = env_ ? env_->model.data() : nullptr;
    // All of these must hold. A screen lock therefore hides the panel but leaves wantsVisible_
    // set, and the panel comes back when updatePanel runs after the unlock.
    const bool shown = enabled_ && wantsVisible_ && !screenLocked_ && !asleep_ && model && model->geometry();
    if (shown) {
        if (!panel_) {
            makePanel();
        }
        ui_->setPinned(prefs_.pinned);
        ui_->setOpacity(prefs_.opacity);
        ui_->setHeight(prefs_.height);
        if (panel_) {
            const NotchGeometry& geometry = *model->geometry();
            const Point centre{geometry.notchRect.midX(), geometry.notchRect.midY()};
            // The model's window frame stands in when no screen contains the notch's centre.
            Rect screen = geometry.windowFrame;
            for (const platform::ScreenInfo& info : services_.platform.screens().screens()) {
                if (containsPoint(info.frame, centre)) {
                    screen = info.frame;
                    break;
                }
            }
            const double anchor =
                AgentOverlayLayout::anchorY(geometry, model->presentation(), model->earsVisible()) + anchorOffset;
            const Rect frame = AgentOverlayLayout::frame({panelWidth, prefs_.height + panelExtraHeight},
                                                         geometry.notchRect.midX(), anchor, screen, sideMargin);
            if (!(panel_->frame() == frame)) {
                panel_->setFrame(frame);
            }
            panel_->setContentOpacity(prefs_.opacity);
            if (!panel_->isVisible()) {
                panel_->orderFront();
            }
            hotKey_.registerKey();
        }
        publishVisibleTab();
        return;
    }
    if (panelVisible()) {
        panel_->orderOut();
        // Given up here too, not just on loss of the keyboard, so a hidden panel does not remain
        // the dictation target.
        if (FeatureBus* b = bus()) {
            b->resignDictationTarget(dictationTarget_.get());
        }
    }
    hotKey_.unregisterKey();
    publishVisibleTab();
}

// Falls back to a private set made on first use, so callers get a valid reference either way.
CallNotesPanelTabs& CallNotesController::tabs() {
    if (services_.tabs) {
        return *services_.tabs;
    }
    if (!ownTabs_) {
        ownTabs_ = std::make_unique<CallNotesPanelTabs>();
    }
    return *ownTabs_;
}

// A hidden panel publishes no id even when its mode is a tab. That is why this runs after the
// window is ordered in or out and after the mode changes, not before.
void CallNotesController::publishVisibleTab() {
    std::optional<QString> id;
    if (panelVisible() && ui_->mode().kind() == CallNotesMode::Kind::tab) {
        id = ui_->mode().tabID();
    }
    tabs().setVisibleTabID(id);
}

void CallNotesController::escapePressed() {
    // In the prompter, a jar note or a tab, Escape leaves the panel open, as it does when the
    // panel is pinned.
    if (ui_->mode() == CallNotesMode::notes() && !prefs_.pinned) {
        hide();
    }
}

void CallNotesController::show(bool activate) {
    if (!enabled_) {
        return;
    }
    ensureNote();
    // Must be set before updatePanel, which reads it to decide whether to show the window.
    wantsVisible_ = true;
    cancelHide();
    refreshRecent();
    updatePanel();
    // updatePanel may have kept the window hidden, for example while the screen is locked, so this
    // asks what really happened.
    if (activate && panelVisible()) {
        panel_->makeKey();
        if (ui_->mode() == CallNotesMode::notes()) {
            // focusEditor drops the request when no text view sits in a window, so it waits a turn
            // after the panel appears.
            nextTurn([this] { focusEditor(); });
        }
    }
}

void CallNotesController::hide() {
    wantsVisible_ = false;
    cancelHide();
    prompter_->pause();
    // Writes a pending edit at once and makes the delayed save a no-op.
    saveNow();
    updatePanel();
}

void CallNotesController::toggle() {
    // A panel that is wanted but not on screen counts as hidden, so toggling it asks to show it
    // again.
    if (wantsVisible_ && panelVisible()) {
        hide();
    } else {
        show(true);
    }
}

void CallNotesController::focusEditor() {
    CallNoteTextView* view = ui_->editor().textView();
    if (view && view->isInWindow()) {
        view->focus();
    }
}

void CallNotesController::scheduleHide(const QDateTime& date) {
    cancelHide();
    ui_->setHidingAt(date);
    hideScheduled_ = true;
    const std::uint64_t generation = ++hideGeneration_;
    // schedule takes seconds: a date 90000 ms ahead gives 90.0.
    const double delay = static_cast<double>(now().msecsTo(date)) / 1000.0;
    QPointer<CallNotesController> self(this);
    services_.schedule(delay, [self, generation] {
        if (self && self->hideGeneration_ == generation && self->hideScheduled_) {
            self->hideFired();
        }
    });
}

void CallNotesController::hideFired() {
    hideScheduled_ = false;
    ui_->setHidingAt(std::nullopt);
    // Checked when the timer fires, since things may have changed while it ran. If one of these
    // holds the panel stays, and no new hide is scheduled here.
    if (policy_.current || prefs_.pinned || panelKey()) {
        return;
    }
    hide();
}

void CallNotesController::cancelHide() {
    ++hideGeneration_;
    hideScheduled_ = false;
    ui_->setHidingAt(std::nullopt);
}

void CallNotesController::setMode(const CallNotesMode& mode) {
    if (ui_->mode() == CallNotesMode::prompter() && !(mode == CallNotesMode::prompter())) {
        prompter_->pause();
    }
    // The stored script is read only into an empty prompter, so returning to it keeps the text
    // already loaded.
    if (mode == CallNotesMode::prompter() && prompter_->isEmpty() && services_.store) {
        prompter_->loadScript(services_.store->loadPrompterScript().value_or(QString()));
    }
    ui_->setMode(mode);
    if ((mode == CallNotesMode::prompter() || mode == CallNotesMode::notes()) && panel_) {
        panel_->makeKey();
    }
    publishVisibleTab();
}

void CallNotesController::windowKeyChanged(bool key) {
    if (!observing_) {
        return;
    }
    FeatureBus* b = bus();
    if (key) {
        if (b) {
            b->setDictationTarget(dictationTarget_);
        }
        // Using the panel calls off a pending hide, and losing the keyboard later does not start
        // it again.
        cancelHide();
    } else if (b && b->dictationTarget() == dictationTarget_) {
        b->resignDictationTarget(dictationTarget_.get());
        saveNow();
    }
}

}  // namespace orbly
