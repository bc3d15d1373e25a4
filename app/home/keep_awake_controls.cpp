/*
 * Builds the keep-awake menu as plain entries, turns those entries into menu actions, and gives
 * the QML views the state and actions of a keep-awake service. Choices and presses go down to the
 * service. Its stateChanged signal comes back as the controls' one changed signal, on which the
 * bindings read everything again. The controls only observe the service and keep no copy of its
 * state, so each getter also has to work without one.
 */
#include "app/home/keep_awake_controls.h"

#include "app/home/expanded_panel_model.h"
#include "app/home/keep_awake_service.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"

#include <QAction>
#include <QQmlEngine>
#include <QMenu>

namespace orbly {

namespace {

const QString kTurnOff = QStringLiteral("turnOff");
const QString kTamblin = QStringLiteral("tamblin");

// One presenter for the whole process, built on first use. While it is empty, showMenu pops the
// menu up itself.
KeepAwakeControls::MenuPresenter& menuPresenter() {
    static KeepAwakeControls::MenuPresenter presenter;
    return presenter;
}

}  // namespace

std::vector<KeepAwakeMenuItems::Entry> KeepAwakeMenuItems::entries(const AppKeepAwakeService& service) {
    std::vector<Entry> list;
    for (const KeepAwakeDuration duration : allKeepAwakeDurations) {
        list.push_back({Entry::Kind::toggle, toString(duration), title(duration), service.isSelected(duration)});
    }
    if (service.isOn()) {
        list.push_back({Entry::Kind::button, kTurnOff, L10n::string(QStringLiteral("Turn Off")), false});
    }
    // This lookup reloads the installed apps, so build the entries when a menu opens, not on every
    // state change.
    if (service.tamblin()) {
        list.push_back({Entry::Kind::divider, {}, {}, false});
        list.push_back({Entry::Kind::button, kTamblin, L10n::string(QStringLiteral("Open in Tamblin…")), false});
    }
    return list;
}

void KeepAwakeMenuItems::choose(AppKeepAwakeService& service, const QString& id, bool checked) {
    if (const auto duration = keepAwakeDurationFromString(id)) {
        // A click flips the toggle before this runs. Clicking the ticked duration arrives as false
        // and turns the service off; clicking an unticked one arrives as true and starts that
        // period from now.
        if (checked) {
            service.turnOn(*duration);
        } else {
            service.turnOff();
        }
    } else if (id == kTurnOff) {
        service.turnOff();
    } else if (id == kTamblin) {
        service.openTamblin();
    }
}

void KeepAwakeMenuItems::fill(QMenu& menu, AppKeepAwakeService& service) {
    for (const Entry& entry : entries(service)) {
        if (entry.kind == Entry::Kind::divider) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        action->setObjectName(QStringLiteral("keepAwake_") + entry.id);
        if (entry.kind == Entry::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        // The action fires long after this loop's entries are gone, so the lambda keeps its own
        // copy of the id.
        const QString id = entry.id;
        // Tied to the service: an action outliving it does nothing.
        QObject::connect(action, &QAction::triggered, &service,
                         [service = &service, id](bool checked) { choose(*service, id, checked); });
    }
}

QString KeepAwakeControls::symbol(bool isOn) {
    return isOn ? QStringLiteral("cup.and.saucer.fill") : QStringLiteral("cup.and.saucer");
}

QString KeepAwakeControls::helpText(bool isOn) {
    return L10n::string(isOn ? QStringLiteral("Turn Off Keep Awake") : QStringLiteral("Keep Awake"));
}

KeepAwakeControls::KeepAwakeControls(QObject* parent) : QObject(parent) {
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &KeepAwakeControls::changed);
}

void KeepAwakeControls::componentComplete() {
    // Runs after QML has assigned the initial properties, so a service set there wins over the
    // engine's.
    if (service_) {
        return;
    }
    if (const QQmlEngine* engine = qmlEngine(this)) {
        follow(AppKeepAwakeService::of(*engine));
    }
}

QObject* KeepAwakeControls::serviceObject() const {
    return service_.data();
}

void KeepAwakeControls::setServiceObject(QObject* object) {
    follow(qobject_cast<AppKeepAwakeService*>(object));
}

void KeepAwakeControls::follow(AppKeepAwakeService* service) {
    // Null is let through even when nothing is followed: a destroyed service already reads as null
    // here, and the old connections still have to be dropped.
    if (service == service_ && service) {
        return;
    }
    disconnect(stateConnection_);
    disconnect(destroyedConnection_);
    // The QPointer clears before destroyed is emitted, so views reading on that signal already
    // find no service.
    service_ = service;
    if (service) {
        stateConnection_ = connect(service, &AppKeepAwakeService::stateChanged, this, &KeepAwakeControls::changed);
        // Gone with it: the controls are absent from then on.
        destroyedConnection_ = connect(service, &QObject::destroyed, this, &KeepAwakeControls::changed);
    }
    Q_EMIT changed();
}

bool KeepAwakeControls::isOn() const {
    return service_ && service_->isOn();
}

QString KeepAwakeControls::accessibilityLabel() {
    return L10n::string(QStringLiteral("Keep Awake"));
}

QString KeepAwakeControls::accessibilityValue() const {
    return L10n::string(isOn() ? QStringLiteral("On") : QStringLiteral("Off"));
}

QString KeepAwakeControls::glyphLabel() {
    return L10n::string(QStringLiteral("Keep Awake on"));
}

double KeepAwakeControls::dimOpacity() const {
    return ExpandedPanelModel::dimOpacity(NotchLook::shared().increaseContrast());
}

// With the service on, "Music" becomes "Music, Keep Awake on" in English; an empty label gives the
// glyph's text without a leading comma.
QString KeepAwakeControls::withGlyphLabel(const QString& label) const {
    if (!isOn()) {
        return label;
    }
    return label.isEmpty() ? glyphLabel() : label + QStringLiteral(", ") + glyphLabel();
}

void KeepAwakeControls::press() {
    if (!service_) {
        return;
    }
    if (service_->isOn()) {
        service_->turnOff();
    } else {
        service_->turnOn(KeepAwakeDuration::indefinitely);
    }
}

void KeepAwakeControls::showMenu(QPointF globalPosition) {
    if (!service_) {
        return;
    }
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    KeepAwakeMenuItems::fill(*menu, *service_);
    if (menuPresenter()) {
        menuPresenter()(*menu, globalPosition);
        // The presenter has the menu only during its call and must not keep the reference.
        delete menu;
        return;
    }
    // popup returns at once, so the menu lives on the heap and deletes itself on closing.
    menu->popup(globalPosition.toPoint());
}

void KeepAwakeControls::setMenuPresenter(MenuPresenter presenter) {
    menuPresenter() = std::move(presenter);
}

}  // namespace orbly
