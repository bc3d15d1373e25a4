#pragma once

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QQmlEngine;

namespace orbly {

namespace platform {
class ClockChanges;
class SystemEvents;
}  // namespace platform

// The home tab's clock texts for a moment, in its own (local) wall time: hour and minute
// in the locale's hour cycle ("jmm": a day-period marker only where the locale uses a
// 12-hour clock) and the weekday, abbreviated month and day ("EEEEMMMd").
struct ClockStrings {
    QString time;
    QString date;
    bool operator==(const ClockStrings&) const = default;

    static ClockStrings of(const QDateTime& moment, const QLocale& locale);
    // Milliseconds from `now` to the start of the next wall-clock minute (1…60000).
    static int millisecondsToNextMinute(const QDateTime& now);
    // The locale of the time formats: LC_ALL, else LC_TIME, else LANG, else the system's.
    static QLocale timeLocale();
};

// What re-arms every clock: the machine woke or the wall clock was set. One per QML engine
// (the app's), which the app wires to the platform's services at start; tests send
// `shifted` by hand.
class ClockShifts : public QObject {
    Q_OBJECT
public:
    explicit ClockShifts(QObject* parent = nullptr) : QObject(parent) {}
    // The engine's, made with its first use and owned by the engine.
    static ClockShifts& of(QQmlEngine& engine);
    // Follows the services (both must outlive this instance, or `follow` again with null).
    void follow(platform::SystemEvents* events, platform::ClockChanges* changes);

Q_SIGNALS:
    void shifted();

private:
    QMetaObject::Connection wake_;
    QMetaObject::Connection change_;
};

// The clock view's model: the texts of the current minute, refreshed by one precise
// single-shot timer aimed at the next wall-clock minute and re-armed on every shift. With a
// snapshot date (NotchLook) it shows that moment and arms nothing.
class ClockModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString time READ time NOTIFY changed)
    Q_PROPERTY(QString date READ date NOTIFY changed)
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY changed)
public:
    using Now = std::function<QDateTime()>;
    explicit ClockModel(QObject* parent = nullptr);

    // Re-arms on these shifts (a view's clock: its engine's, once the view is complete).
    void followShifts(ClockShifts* shifts);
    void classBegin() override {}
    void componentComplete() override;

    // Tests: a clock and a locale of their own.
    void setNow(Now now);
    void setLocale(std::optional<QLocale> locale);

    QString time() const { return strings_.time; }
    QString date() const { return strings_.date; }
    QString accessibleText() const;
    const QTimer& timer() const { return timer_; }
    // Re-reads the time and re-arms (also what the timer and a shift do).
    void refresh();

Q_SIGNALS:
    void changed();

private:
    Now now_;
    std::optional<QLocale> locale_;
    ClockStrings strings_;
    QTimer timer_;
    QMetaObject::Connection shifted_;
};

}  // namespace orbly
