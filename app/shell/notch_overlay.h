#pragma once

#include "kit/notch/notch_message.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace orbly {

// The short-lived requests that reach the notch's views: a message to show in place of a
// peek, a pulse of the outline and a request for keyboard focus. The notch actions own
// the one instance; the root view and the expanded panel read it. Main thread only.
class NotchOverlay : public QObject {
    Q_OBJECT
    // For the views: the message as a map (title, subtitle, symbol, seconds), or null.
    Q_PROPERTY(QVariant message READ messageValue NOTIFY messageChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY messageChanged)
    Q_PROPERTY(QString messageTitle READ messageTitle NOTIFY messageChanged)
    Q_PROPERTY(QString messageSubtitle READ messageSubtitle NOTIFY messageChanged)
    Q_PROPERTY(QString messageSymbol READ messageSymbol NOTIFY messageChanged)
    Q_PROPERTY(int pulse READ pulse NOTIFY pulseChanged)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
public:
    explicit NotchOverlay(QObject* parent = nullptr);

    const std::optional<NotchMessage>& message() const { return message_; }
    void setMessage(const std::optional<NotchMessage>& message);
    bool hasMessage() const { return message_.has_value(); }
    QVariant messageValue() const;
    QString messageTitle() const;
    QString messageSubtitle() const;
    QString messageSymbol() const;

    // Counts the coach marks' requests to pulse the notch once.
    int pulse() const { return pulse_; }
    void requestPulse();

    // Counts the openings with keyboard focus; the expanded panel takes the focus on
    // each. `focusPending` keeps a request made before the panel's views exist.
    int focusRequest() const { return focusRequest_; }
    bool focusPending() const { return focusPending_; }
    void requestFocus();
    void setFocusPending(bool pending) { focusPending_ = pending; }
    // For the expanded panel once it shows: true (and cleared) when a request waits.
    Q_INVOKABLE bool takeFocusPending();

Q_SIGNALS:
    void messageChanged();
    void pulseChanged();
    void focusRequestChanged();

private:
    std::optional<NotchMessage> message_;
    int pulse_ = 0;
    int focusRequest_ = 0;
    bool focusPending_ = false;
};

}  // namespace orbly
