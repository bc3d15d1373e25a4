#pragma once

#include "app/productivity/timer_service.h"
#include "kit/timers/countdown_timer.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

namespace orbly {

class NotchViewModel;

// The alert that takes the panel's place when a countdown or a focus phase ends: the
// variant, its symbol, colour and texts, and its two buttons. Each button calls the timer
// service, then clears the notch's alert and tells the shell. While the view shows in the
// key panel, Escape presses the button bound to it and Return the primary one, ahead of
// the panel's own keys. Main thread only.
class TimerAlertModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "timer" or "focus".
    Q_PROPERTY(QString variant READ variant NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // [{id, title, toolTip, prominent, tint, key}] in the order shown; key is "cancel"
    // (Escape), "default" (Return) or "".
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
public:
    // The seconds "+5 Min" gives the phase that just ended.
    static constexpr double extension = 300;

    enum class Key { none, cancel, primary };

    struct Button {
        QString id;  // "restart", "dismiss", "extend", "done" or "start"
        QString title;
        QString toolTip;
        bool prominent = false;
        QColor tint;  // of a prominent button
        Key key = Key::none;
        bool operator==(const Button&) const = default;
    };

    struct Facts {
        bool focus = false;
        QString symbol;
        QColor colour;
        QString title;
        QString body;
        std::vector<Button> buttons;
        bool operator==(const Facts&) const = default;
    };
    // The focus variant when the focus alert is the one this timer stands for.
    static Facts facts(const CountdownTimer& timer, const std::optional<AppTimerService::FocusAlert>& focusAlert);
    // The button a key press presses, or none: Escape and Return (or Enter) alone.
    static std::optional<QString> buttonForKey(const Facts& facts, int key, Qt::KeyboardModifiers modifiers);

    // The body's white: brighter with Increase Contrast.
    Q_INVOKABLE static double secondaryOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }
    // The icon springs in from 80 % unless motion is reduced.
    Q_INVOKABLE static double iconScale(bool appeared, bool reduceMotion) {
        return appeared || reduceMotion ? 1 : 0.8;
    }

    TimerAlertModel(NotchViewModel& notch, AppTimerService& service, QObject* parent = nullptr);
    ~TimerAlertModel() override;

    bool shown() const { return facts_.has_value(); }
    QString variant() const;
    QString symbol() const { return facts_ ? facts_->symbol : QString(); }
    QColor colour() const { return facts_ ? facts_->colour : QColor(); }
    QString title() const { return facts_ ? facts_->title : QString(); }
    QString body() const { return facts_ ? facts_->body : QString(); }
    QVariantList buttons() const;

    // A shown button: its service call, then the alert closes. Anything else does nothing.
    Q_INVOKABLE void press(const QString& id);

    // The view showing the alert: its window's key presses reach the buttons first while
    // that window is key. Null stops (as does the view going away).
    Q_INVOKABLE void watchKeys(QQuickItem* view);
    Q_INVOKABLE void unwatchKeys(QQuickItem* view);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<NotchViewModel> notch_;
    QPointer<AppTimerService> service_;
    std::optional<Facts> facts_;
    QPointer<QQuickItem> view_;
};

}  // namespace orbly
