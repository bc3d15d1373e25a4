#include "app/shell/panel_keyboard.h"

#include "app/shell/notch_actions.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/log_categories.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>

#include <cmath>
#include <utility>

namespace orbly {

namespace {

constexpr Qt::KeyboardModifiers relevantModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// An input method is composing in the item that has the keyboard.
bool isComposing(const NotchPanel& panel) {
    QObject* focus = panel.focusObject();
    if (!focus) {
        return false;
    }
    const QVariant preedit = focus->property("preeditText");
    return preedit.isValid() && !preedit.toString().isEmpty();
}

// The window manager manages the window: a click into it takes the keyboard as into
// another program's window would.
bool isManaged(const QWindow& window) {
    const Qt::WindowType type = window.type();
    return !(window.flags() & Qt::BypassWindowManagerHint) && (type == Qt::Window || type == Qt::Dialog);
}

}  // namespace

PanelKeyboard::PanelKeyboard(NotchActions& actions, QObject* parent)
    : QObject(parent), actions_(&actions), earlyKeys_([this] { return actions_ ? actions_->uptime() : 0.0; }) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

PanelKeyboard::~PanelKeyboard() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool PanelKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // The panel window lost the keyboard to another window, the app's or another
        // program's (then no window of the app has it). Closing lets go too, and then
        // finds the panel no longer open. The toolkit reports a loss late when no focus
        // comes back soon; the panel may have taken the keyboard again meanwhile, opened
        // anew, and then it stays open.
        NotchActions* actions = actions_;
        NotchHost* host = actions ? actions->host() : nullptr;
        NotchPanel* panel = host ? host->panel() : nullptr;
        if (panel && watched == panel && QGuiApplication::focusWindow() != watched && !panel->holdsKeyboard()) {
            // A window of the app's own that holds the panel open (a preview of what it
            // shows) takes the keyboard and gives it back when it goes.
            QWindow* taker = QGuiApplication::focusWindow();
            const auto& keepsOpen = actions->collaborators().keepsPanelOpen;
            if (taker && keepsOpen && keepsOpen(*taker)) {
                return false;
            }
            closePanel();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && window->type() == Qt::Popup) {
            popupPress_ = static_cast<const QMouseEvent*>(event)->globalPosition();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    return handleKeyPress(watched, static_cast<const QKeyEvent&>(*event));
}

bool PanelKeyboard::closePanel() {
    NotchActions* actions = actions_;
    NotchViewModel* model = actions ? actions->model() : nullptr;
    NotchHost* host = actions ? actions->host() : nullptr;
    if (!model || !host || model->presentation() != NotchPresentation::expanded) {
        return false;
    }
    qCDebug(lcNotch) << "the panel closes: the keyboard goes to another window";
    host->dismiss();
    return true;
}

bool PanelKeyboard::pressOutside(QPointF desktopPoint) {
    // The app hears of a press on its own connection and the monitor on another, in no
    // fixed order: a press that closed a popup (Qt closes one on a press outside it) is
    // known by its position once the popup is gone.
    const std::optional<QPointF> popupPress = std::exchange(popupPress_, std::nullopt);
    NotchActions* actions = actions_;
    NotchHost* host = actions ? actions->host() : nullptr;
    NotchPanel* panel = host ? host->panel() : nullptr;
    if (!panel || !panel->isKey()) {
        return false;
    }
    if (popupPress && std::abs(popupPress->x() - desktopPoint.x()) <= 2 &&
        std::abs(popupPress->y() - desktopPoint.y()) <= 2) {
        return false;
    }
    // The panel stays for a press that is the app's own: while a popup of it is open (a
    // menu, a combo box's list), the press closes or picks in that; on another of its
    // windows the window manager does not manage (a tooltip, an overlay), it belongs to
    // what the panel shows. A window the window manager manages, such as the settings
    // window, takes the keyboard on a click like another program's window: the panel
    // closes, as that focus change would close it.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == panel || !window->isVisible()) {
            continue;
        }
        if (window->type() == Qt::Popup) {
            return false;
        }
        if (!isManaged(*window) && !(window->flags() & Qt::WindowTransparentForInput) &&
            window->frameGeometry().contains(desktopPoint.toPoint())) {
            return false;
        }
    }
    QPointer<NotchPanel> pressed(panel);
    panel->setPressingElsewhere(true);
    const bool closed = closePanel();
    if (pressed) {
        pressed->setPressingElsewhere(false);
    }
    return closed;
}

bool PanelKeyboard::handleKeyPress(QObject* target, const QKeyEvent& event) {
    NotchActions* actions = actions_;
    NotchViewModel* model = actions ? actions->model() : nullptr;
    NotchHost* host = actions ? actions->host() : nullptr;
    NotchPanel* panel = host ? host->panel() : nullptr;
    // Key events reach the window first, then its focused item: act on the window's.
    if (!model || !panel || target != panel || !panel->isKey() ||
        model->presentation() != NotchPresentation::expanded) {
        return false;
    }

    const auto select = [model](NotchTab tab) {
        if (model->timerAlert()) {
            model->setTimerAlert(nullptr);
            model->onDismissAlert();
        }
        model->setTab(tab);
        qCDebug(lcNotch).noquote() << "keyboard selects" << toString(tab);
    };
    const TabPreferences& tabs = model->tabs();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & relevantModifiers;
    const int key = event.key();
    const bool control = modifiers == Qt::ControlModifier;
    const bool controlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);

    // The focused key view of an area comes first: the shelf's Escape clears its selection
    // before the panel's would close the panel.
    if (const auto& offer = actions->collaborators().offerKeyPress; offer && offer(*panel, event)) {
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (isComposing(*panel)) {
            return false;
        }
        host->dismiss();
        return true;
    }
    if (key == Qt::Key_Tab && control) {
        select(tabs.next(model->tab()));
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && controlShift) {
        select(tabs.previous(model->tab()));
        return true;
    }
    if (controlShift) {
        if (key == Qt::Key_BracketRight || key == Qt::Key_BraceRight) {
            select(tabs.next(model->tab()));
            return true;
        }
        if (key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft) {
            select(tabs.previous(model->tab()));
            return true;
        }
        return false;
    }
    if (!control) {
        return earlyKeys_.hold(*panel, event);
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        const std::optional<NotchTab> tab = tabs.tabForNumber(key - Qt::Key_0);
        if (!tab) {
            actions->beep();
        } else {
            select(*tab);
        }
        return true;
    }
    if (key == Qt::Key_F) {
        if (!contains(tabs.visible, NotchTab::clipboard)) {
            actions->beep();
        } else {
            select(NotchTab::clipboard);
            focusTextField(0.05);
        }
        return true;
    }
    if (key == Qt::Key_N && model->tab() == NotchTab::scratchpad && !model->mirrorOn() && !model->timerAlert()) {
        ScratchpadStore* notes = model->services().scratchpad;
        if (!notes || !notes->addNote(std::nullopt)) {
            actions->beep();
        }
        return true;
    }
    if (key == Qt::Key_Comma) {
        if (actions->collaborators().showSettings) {
            actions->collaborators().showSettings();
        } else {
            actions->beep();
        }
        return true;
    }
    return false;
}

void PanelKeyboard::focusTextField(double delay) {
    NotchActions* actions = actions_;
    if (!actions) {
        return;
    }
    QPointer<PanelKeyboard> self(this);
    actions->scheduler()(delay, [self] {
        NotchActions* actions = self ? self->actions_.data() : nullptr;
        NotchHost* host = actions ? actions->host() : nullptr;
        NotchPanel* panel = host ? host->panel() : nullptr;
        if (!panel || !panel->isKey()) {
            return;
        }
        if (QQuickItem* field = firstTextField(panel->contentItem())) {
            field->forceActiveFocus(Qt::ShortcutFocusReason);
        }
    });
}

QQuickItem* PanelKeyboard::firstTextField(QQuickItem* root) {
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    if (root->inherits("QQuickTextInput") && !root->property("readOnly").toBool()) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* field = firstTextField(child)) {
            return field;
        }
    }
    return nullptr;
}

}  // namespace orbly
