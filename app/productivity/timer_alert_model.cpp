/*
 * Turns the notch's timer alert into properties a view can draw and buttons it can press. A change
 * of the notch's alert or of the service's focus alert runs refresh(), which rebuilds one optional
 * Facts value from both; the getters read only that value, and an empty one means nothing is
 * shown. Button ids from the view and keys caught by the application-wide event filter both end in
 * press(), which calls the timer service and then clears the notch's alert. The filter is
 * installed by watchKeys() and removed by unwatchKeys() or the destructor.
 */
#include "app/productivity/timer_alert_model.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"
#include "kit/timers/focus_text.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orbly {

namespace {

QString keyName(TimerAlertModel::Key key) {
    switch (key) {
    case TimerAlertModel::Key::cancel:
        return QStringLiteral("cancel");
    case TimerAlertModel::Key::primary:
        return QStringLiteral("default");
    case TimerAlertModel::Key::none:
        break;
    }
    return {};
}

}  // namespace

// The ids decide the variant. The service announces the end of a focus phase as a placeholder
// countdown that carries the focus alert's own id, so equal ids mean focus; a missing focus alert
// or a different id means an ordinary countdown.
TimerAlertModel::Facts TimerAlertModel::facts(const CountdownTimer& timer,
                                              const std::optional<AppTimerService::FocusAlert>& focusAlert) {
    Facts facts;
    if (!focusAlert || focusAlert->id != timer.id) {
        facts.symbol = QStringLiteral("alarm.fill");
        facts.colour = NotchLook::amber();
        facts.title = L10n::string(QStringLiteral("Time's up"));
        facts.body = L10n::format(QStringLiteral("%@ timer finished"), {timer.label});
        facts.buttons = {
            {QStringLiteral("restart"), L10n::string(QStringLiteral("Restart")), {}, false, {}, Key::none},
            {QStringLiteral("dismiss"), L10n::string(QStringLiteral("Dismiss")), {}, true, NotchLook::amber(),
             Key::cancel},
        };
        return facts;
    }
    const PomodoroCycle::Transition& transition = focusAlert->transition;
    facts.focus = true;
    // An empty next leaves this false, so the colour is the accent and the symbol below has to
    // test next first to reach the checkmark. With work next the result is accent and brain, with
    // a break next it is light amber and cup.
    const bool toBreak = transition.next && *transition.next != FocusPhase::work;
    facts.colour = toBreak ? NotchLook::lightAmber() : NotchLook::accent();
    facts.symbol = !transition.next ? QStringLiteral("checkmark.circle.fill")
                   : toBreak        ? QStringLiteral("cup.and.saucer.fill")
                                    : QStringLiteral("brain.head.profile");
    facts.title = FocusText::alertTitle(transition);
    facts.body = FocusText::alertBody(transition, focusAlert->settings);
    if (transition.next) {
        facts.buttons.push_back({QStringLiteral("extend"), L10n::string(QStringLiteral("+5 Min")),
                                 L10n::string(QStringLiteral("Add 5 minutes to the phase that just ended")), false,
                                 {}, Key::none});
    } else {
        facts.buttons.push_back({QStringLiteral("done"), L10n::string(QStringLiteral("Done")), {}, false, {},
                                 Key::cancel});
    }
    facts.buttons.push_back(
        {QStringLiteral("start"), FocusText::startTitle(transition), {}, true, facts.colour, Key::primary});
    return facts;
}

std::optional<QString> TimerAlertModel::buttonForKey(const Facts& facts, int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's Enter carries the keypad flag; any other modifier makes another key.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return std::nullopt;
    }
    Key wanted = Key::none;
    if (key == Qt::Key_Escape) {
        wanted = Key::cancel;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        wanted = Key::primary;
    } else {
        return std::nullopt;
    }
    // Not each variant binds both keys: the countdown alert has no primary button, and a focus
    // alert with a next phase has no cancel button. The key then yields nothing and stays free for
    // other handlers.
    const auto found = std::find_if(facts.buttons.begin(), facts.buttons.end(),
                                    [wanted](const Button& button) { return button.key == wanted; });
    if (found == facts.buttons.end()) {
        return std::nullopt;
    }
    return found->id;
}

TimerAlertModel::TimerAlertModel(NotchViewModel& notch, AppTimerService& service, QObject* parent)
    : QObject(parent), notch_(&notch), service_(&service) {
    connect(&notch, &NotchViewModel::timerAlertChanged, this, &TimerAlertModel::refresh);
    connect(&service, &AppTimerService::focusAlertChanged, this, &TimerAlertModel::refresh);
    // Picks up an alert that was already set before the signals were connected.
    refresh();
}

TimerAlertModel::~TimerAlertModel() {
    // The application object may already be gone when this model is destroyed late in shutdown.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

QString TimerAlertModel::variant() const {
    if (!facts_) {
        return {};
    }
    return facts_->focus ? QStringLiteral("focus") : QStringLiteral("timer");
}

QVariantList TimerAlertModel::buttons() const {
    QVariantList buttons;
    if (!facts_) {
        return buttons;
    }
    for (const Button& button : facts_->buttons) {
        buttons.append(QVariantMap{{QStringLiteral("id"), button.id},
                                   {QStringLiteral("title"), button.title},
                                   {QStringLiteral("toolTip"), button.toolTip},
                                   {QStringLiteral("prominent"), button.prominent},
                                   {QStringLiteral("tint"), button.tint},
                                   {QStringLiteral("key"), keyName(button.key)}});
    }
    return buttons;
}

void TimerAlertModel::press(const QString& id) {
    if (!notch_ || !service_ || !facts_) {
        return;
    }
    // An id is honoured only while its button is on show, so a late press from a view whose alert
    // has since changed does nothing.
    const bool shown = std::any_of(facts_->buttons.begin(), facts_->buttons.end(),
                                   [&id](const Button& button) { return button.id == id; });
    // The local shared pointer keeps the countdown alive while the service calls below run their
    // signal handlers. "dismiss" has no branch of its own: it only closes the alert.
    const std::shared_ptr<const CountdownTimer> timer = notch_->timerAlert();
    if (!shown || !timer) {
        return;
    }
    // The service acts first; the alert closes after.
    if (id == QStringLiteral("restart")) {
        service_->restart(timer->id);
    } else if (id == QStringLiteral("done")) {
        service_->dismissFocusAlert();
    } else if (id == QStringLiteral("extend")) {
        service_->extendFocus(extension);
    } else if (id == QStringLiteral("start")) {
        service_->startNextPhase();
    }
    // Tested again because those handlers run arbitrary code and notch_ is a QPointer that may
    // have become null.
    if (notch_) {
        notch_->setTimerAlert(nullptr);
        notch_->onDismissAlert();
    }
}

void TimerAlertModel::watchKeys(QQuickItem* view) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    // Installed anew so it is the newest filter: the newest sees a key first.
    app->removeEventFilter(this);
    view_ = view;
    if (view) {
        app->installEventFilter(this);
    }
}

void TimerAlertModel::unwatchKeys(QQuickItem* view) {
    // When view B has taken over from view A, a late unwatch from A must not remove the filter B
    // relies on.
    if (view_ != view) {
        return;
    }
    view_ = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool TimerAlertModel::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of the whole application, so the cheap tests come first.
    if (event->type() != QEvent::KeyPress || !facts_ || !view_) {
        return false;
    }
    // Key events reach the window before its focused item: act on the window's, and only
    // while that window has the keyboard.
    QQuickWindow* window = view_->window();
    if (!window || watched != window || !window->isActive() || !view_->isVisible()) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // This is a copy of the id, so it outlives a refresh() that replaces facts_ during press().
    // Returning true afterwards consumes the key.
    const std::optional<QString> id = buttonForKey(*facts_, key.key(), key.modifiers());
    if (!id) {
        return false;
    }
    press(*id);
    return true;
}

void TimerAlertModel::refresh() {
    std::optional<Facts> next;
    if (notch_ && service_) {
        if (const std::shared_ptr<const CountdownTimer> timer = notch_->timerAlert()) {
            next = facts(*timer, service_->focusAlert());
        }
    }
    // Both signals can arrive for one alert, and either may leave the facts as they were;
    // comparing whole values keeps changed() for real differences. Two empty values also count as
    // equal.
    if (next == facts_) {
        return;
    }
    facts_ = std::move(next);
    Q_EMIT changed();
}

}  // namespace orbly
