/*
 * Holds the message, pulse and focus requests meant for the notch's views and signals each change
 * so that QML bindings read the values again.
 */
#include "app/shell/notch_overlay.h"

#include <QVariantMap>

namespace orbly {

NotchOverlay::NotchOverlay(QObject* parent) : QObject(parent) {}

void NotchOverlay::setMessage(const std::optional<NotchMessage>& message) {
    // Setting an equal message emits nothing, so the views see no change.
    if (message_ == message) {
        return;
    }
    message_ = message;
    Q_EMIT messageChanged();
}

QVariant NotchOverlay::messageValue() const {
    if (!message_) {
        return {};
    }
    return QVariantMap{{QStringLiteral("title"), message_->title()},
                       {QStringLiteral("subtitle"), messageSubtitle()},
                       {QStringLiteral("symbol"), message_->symbol()},
                       {QStringLiteral("seconds"), message_->seconds()}};
}

QString NotchOverlay::messageTitle() const {
    return message_ ? message_->title() : QString();
}

QString NotchOverlay::messageSubtitle() const {
    return message_ && message_->subtitle() ? *message_->subtitle() : QString();
}

QString NotchOverlay::messageSymbol() const {
    return message_ ? message_->symbol() : QString();
}

void NotchOverlay::requestPulse() {
    // Counting up makes two requests in a row two distinct values, where a flag would change only
    // once.
    ++pulse_;
    Q_EMIT pulseChanged();
}

void NotchOverlay::requestFocus() {
    // Set before the signal, so a slot that calls takeFocusPending at once finds the request
    // waiting.
    focusPending_ = true;
    ++focusRequest_;
    Q_EMIT focusRequestChanged();
}

bool NotchOverlay::takeFocusPending() {
    const bool pending = focusPending_;
    focusPending_ = false;
    return pending;
}

}  // namespace orbly
