#pragma once

#include "kit/foundation/uuid.h"
#include "kit/timers/countdown_timer.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace orbly {

class AppTimerService;

// One countdown of the timers tab as its row draws it at the timeline's time: the ring,
// the time, the label and the two buttons, which call the timer service.
class CountdownRowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString timerId READ timerId CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QColor timeColor READ timeColor NOTIFY changed)
    Q_PROPERTY(double arcFraction READ arcFraction NOTIFY changed)
    Q_PROPERTY(QColor arcColor READ arcColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor CONSTANT)
    Q_PROPERTY(QString primarySymbol READ primarySymbol NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(QString primaryAccessibleName READ primaryAccessibleName NOTIFY changed)
    Q_PROPERTY(QString removeTitle READ removeTitle CONSTANT)
    Q_PROPERTY(QString removeAccessibleName READ removeAccessibleName NOTIFY changed)
public:
    enum class Tint { accent, faint, orange };

    // What the row draws, decided from the timer and the time alone.
    struct Look {
        QString state;
        QString time;
        bool finished = false;
        double arcFraction = 0;
        Tint arcTint = Tint::accent;
        QString symbol;
        QString title;  // not localised yet
        bool operator==(const Look&) const = default;
    };
    static Look look(const CountdownTimer& timer, double now);
    // The share of the duration still to run: 1 at the start, 0 at the end.
    static double arcFraction(const CountdownTimer& timer, double now);

    CountdownRowModel(AppTimerService& service, const CountdownTimer& timer, double now, bool highContrast,
                      QObject* parent = nullptr);

    const Uuid& id() const { return id_; }
    QString timerId() const { return QString::fromStdString(id_.toString()); }
    QString state() const { return look_.state; }
    QString label() const { return label_; }
    QString timeText() const { return look_.time; }
    QColor timeColor() const;
    double arcFraction() const { return look_.arcFraction; }
    QColor arcColor() const;
    static QColor trackColor() { return QColor::fromRgbF(1, 1, 1, 0.15f); }
    QString primarySymbol() const { return look_.symbol; }
    QString primaryTitle() const;
    QString primaryAccessibleName() const;
    static QString removeTitle();
    QString removeAccessibleName() const;

    // The timer as it is now; signals only when something drawn changed.
    void update(const CountdownTimer& timer, double now, bool highContrast);

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void changed();

private:
    AppTimerService& service_;
    Uuid id_;
    QString label_;
    Look look_;
    bool highContrast_ = false;
};

}  // namespace orbly
