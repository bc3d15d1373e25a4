#pragma once

#include "kit/reminders/quick_reminder_parser.h"
#include "kit/reminders/reminder_item.h"
#include "kit/timers/calendar.h"

#include <QColor>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orbly {

class ReminderService;

// What both reminder views judge against: now (seconds since 2001), the days and the locale.
struct ReminderViewTime {
    std::function<double()> now;
    std::function<Calendar()> calendar;
    QLocale locale;

    // The current time, the user's zone and locale.
    static ReminderViewTime system();
};

// The quick reminder field: the typed text, and beside it the access note, the service's
// outcome message or the due time the text would get. Return adds the reminder and clears
// the field.
class QuickReminderFieldModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)
    Q_PROPERTY(QString accessibleHint READ accessibleHint CONSTANT)
    // "unavailable", "status", "preview" or "" for nothing.
    Q_PROPERTY(QString trailing READ trailing NOTIFY changed)
    Q_PROPERTY(QString trailingText READ trailingText NOTIFY changed)
    Q_PROPERTY(QString trailingAccessibleName READ trailingAccessibleName NOTIFY changed)
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity NOTIFY changed)
public:
    QuickReminderFieldModel(ReminderService& service, ReminderViewTime time, QObject* parent = nullptr);

    // The text read at now: the quick-reminder parser alone decides (there is no system
    // date detection to fall back on).
    static std::optional<ParsedReminder> parse(QStringView text, double now, const Calendar& calendar);
    // The access note while the desktop's task store does not run.
    static QString unavailableText();

    QString text() const { return text_; }
    void setText(const QString& text);
    static QString placeholder();
    static QString accessibleName();
    static QString accessibleHint();
    QString trailing() const;
    QString trailingText() const;
    QString trailingAccessibleName() const;
    static double secondaryOpacity();

    // Return: adds what the text says (the service beeps when access is refused); the field
    // empties once the reminder is saved and keeps the text when it is not. Nothing for a
    // text that gives no reminder.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void textChanged();
    void changed();

private:
    std::optional<double> previewDue() const;

    struct Submitted {
        QString text;
        QString title;
    };

    QPointer<ReminderService> service_;
    ReminderViewTime time_;
    QString text_;
    // The add under way, until the service tells how it went.
    std::optional<Submitted> submitted_;
};

// The reminder rows: one per reminder due today (overdue ones included), in the service's
// order, each with its due text, colours and accessibility label.
class ReminderRowsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity NOTIFY changed)
    Q_PROPERTY(QString completeTip READ completeTip CONSTANT)
    Q_PROPERTY(QColor overdueColor READ overdueColor CONSTANT)
public:
    ReminderRowsModel(ReminderService& service, ReminderViewTime time, QObject* parent = nullptr);

    static QColor overdueColor() { return QColor(255, 69, 58); }
    // The circle's colour: the list's, opaque, or white at the secondary opacity.
    static QColor circleColor(const ReminderItem& item);
    // The row's accessibility label.
    static QString accessibleName(const ReminderItem& item, double now);

    QVariantList rows() const;
    static double secondaryOpacity();
    static QString completeTip();

    // Completes the row's reminder; it leaves at once.
    Q_INVOKABLE void complete(const QString& id);
    // Forms the rows again at the current time (the container's redraw).
    Q_INVOKABLE void redraw() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QPointer<ReminderService> service_;
    ReminderViewTime time_;
};

}  // namespace orbly
