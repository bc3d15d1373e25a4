#pragma once

#include "kit/timers/calendar.h"
#include "kit/timers/pomodoro_cycle.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace orbly {

class AppTimerService;
class SettingsStore;

// The focus page of the timers tab: the phase, the time left, today's session dots and
// the Start Focus, or Skip and Stop, buttons over the timer service. The tab hands in the
// time it draws (`now`, seconds since 2001); everything else comes from the service's
// cycle and the stored focus settings. Main thread only.
class FocusPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(QColor timeColor READ timeColor NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    // One flag per dot, true for a session finished today.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    Q_PROPERTY(QString marksLabel READ marksLabel NOTIFY changed)
    // [{id, title, help, prominent, fill, text}] in the order shown.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
public:
    // Never more dots than this.
    static constexpr std::int64_t maximumDots = 8;

    struct Button {
        QString id;  // "start", "skip" or "stop"
        QString title;
        QString help;
        // Black on the accent to start, white on faint white otherwise.
        bool prominent = false;
        QColor fill;
        QColor text;
        bool operator==(const Button&) const = default;
    };

    // What the panel shows of a cycle at a moment; `stored` are the focus settings a
    // start would use now.
    struct Facts {
        bool running = false;
        QString header;
        QString time;
        QColor timeColor;
        QString timeLabel;
        std::vector<bool> marks;
        QString marksLabel;
        std::vector<Button> buttons;
        bool operator==(const Facts&) const = default;
    };
    static Facts facts(const PomodoroCycle& cycle, const PomodoroSettings& stored, const Calendar& calendar,
                       double now);

    // The header's white: brighter with Increase Contrast.
    Q_INVOKABLE static double headerOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }

    // `calendar` gives the days the dots count (the user's time zone when unset).
    FocusPanelModel(AppTimerService& service, SettingsStore& settings, std::function<Calendar()> calendar = {},
                    QObject* parent = nullptr);

    double now() const { return now_; }
    void setNow(double now);

    bool running() const { return facts_.running; }
    QString header() const { return facts_.header; }
    QString time() const { return facts_.time; }
    QColor timeColor() const { return facts_.timeColor; }
    QString timeLabel() const { return facts_.timeLabel; }
    QVariantList marks() const;
    QString marksLabel() const { return facts_.marksLabel; }
    QVariantList buttons() const;

    // A button of the panel by id; one that is not shown does nothing.
    Q_INVOKABLE void press(const QString& id);

Q_SIGNALS:
    void nowChanged();
    void changed();

private:
    void refresh();

    QPointer<AppTimerService> service_;
    QPointer<SettingsStore> settings_;
    std::function<Calendar()> calendar_;
    double now_ = 0;
    Facts facts_;
};

}  // namespace orbly
