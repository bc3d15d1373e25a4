#include "app/shell/early_key_hold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly {

namespace {

// The window's focus is on none of its items: a key would go nowhere.
bool noItemTakesKeys(const QQuickWindow& window) {
    const QQuickItem* focus = window.activeFocusItem();
    return !focus || focus == window.contentItem();
}

}  // namespace

EarlyKeyHold::EarlyKeyHold(std::function<double()> uptime, QObject* parent)
    : QObject(parent), uptime_(std::move(uptime)) {}

EarlyKeyHold::~EarlyKeyHold() = default;

bool EarlyKeyHold::hold(QQuickWindow& window, const QKeyEvent& event) {
    if (replaying_) {
        return false;
    }
    constexpr Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.text().isEmpty() || (event.modifiers() & chords)) {
        return false;
    }
    if (&window != window_) {
        drop();
    }
    if (held_.empty() && !noItemTakesKeys(window)) {
        return false;
    }
    if (held_.size() >= maximumKeys) {
        return true;  // so many keys into nothing: the rest goes the same way
    }
    if (held_.empty()) {
        window_ = &window;
        focusWatch_ = connect(&window, &QQuickWindow::activeFocusItemChanged, this, &EarlyKeyHold::focusChanged);
    }
    held_.push_back(Held{std::unique_ptr<QKeyEvent>(event.clone()), uptime_()});
    return true;
}

void EarlyKeyHold::drop() {
    disconnect(focusWatch_);
    held_.clear();
    window_.clear();
}

void EarlyKeyHold::focusChanged() {
    QPointer<QQuickWindow> window = window_;
    if (!window || noItemTakesKeys(*window)) {
        return;
    }
    disconnect(focusWatch_);
    std::vector<Held> keys = std::move(held_);
    held_.clear();
    const double now = uptime_();
    replaying_ = true;
    for (Held& key : keys) {
        if (!window || noItemTakesKeys(*window)) {
            break;
        }
        if (now - key.at <= limit) {
            // Through the window, as the desktop delivers a key: its filters see it again.
            QCoreApplication::sendEvent(window, key.event.get());
        }
    }
    replaying_ = false;
    window_.clear();
}

}  // namespace orbly
