#pragma once

#include "kit/timers/stopwatch.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

namespace orbly {

class AppTimerService;

// The stopwatch column of the timers tab at the timeline's time: the elapsed time, the
// start/pause and lap/reset buttons and the newest lap's length.
class StopwatchPanelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QFont elapsedFont READ elapsedFont CONSTANT)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(QColor primaryFill READ primaryFill NOTIFY changed)
    Q_PROPERTY(QString secondaryTitle READ secondaryTitle NOTIFY changed)
    Q_PROPERTY(QColor secondaryFill READ secondaryFill CONSTANT)
    Q_PROPERTY(bool secondaryEnabled READ secondaryEnabled NOTIFY changed)
    Q_PROPERTY(QString lapLine READ lapLine NOTIFY changed)
public:
    enum class Tint { orange, green };
    static constexpr double fillOpacity = 0.85;

    // What the panel draws, from the stopwatch and the time alone (titles not localised).
    struct Look {
        QString elapsed;
        QString primary;
        Tint primaryTint = Tint::green;
        QString secondary;
        bool secondaryEnabled = false;
        QString lapLine;  // empty: none
        bool operator==(const Look&) const = default;
    };
    static Look look(const Stopwatch& stopwatch, double now);

    StopwatchPanelModel(AppTimerService& service, QObject* parent = nullptr);

    static QString title();
    QString elapsedText() const { return look_.elapsed; }
    // The type scale's numeral face (22 points, semibold, tabular digits), untracked.
    static QFont elapsedFont();
    QString primaryTitle() const;
    QColor primaryFill() const;
    QString secondaryTitle() const;
    static QColor secondaryFill();
    bool secondaryEnabled() const { return look_.secondaryEnabled; }
    QString lapLine() const { return look_.lapLine; }

    // Signals only when something drawn changed.
    void update(const Stopwatch& stopwatch, double now);

    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void pressSecondary();

Q_SIGNALS:
    void changed();

private:
    AppTimerService& service_;
    Look look_;
};

}  // namespace orbly
