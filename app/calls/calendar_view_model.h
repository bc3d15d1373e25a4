#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orbly {

class AppCalendarService;
class SettingsStore;
struct AgendaEvent;
struct EventColor;

// The calendar tab: every decision of the view (the access prompt, the empty state, the
// next-event card, the list of day headers and event rows, their texts and colours) for
// the current time. While access is granted and a view shows it, it redraws every 30 s.
class CalendarViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString access READ access NOTIFY changed)
    Q_PROPERTY(bool showsPrompt READ showsPrompt NOTIFY changed)
    Q_PROPERTY(QString promptSymbol READ promptSymbol NOTIFY changed)
    Q_PROPERTY(QString promptText READ promptText NOTIFY changed)
    Q_PROPERTY(QString promptButton READ promptButton NOTIFY changed)
    Q_PROPERTY(bool showsQuickAdd READ showsQuickAdd NOTIFY changed)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(bool showsAgenda READ showsAgenda NOTIFY changed)
    Q_PROPERTY(bool hasReminders READ hasReminders NOTIFY changed)
    Q_PROPERTY(QString remindersTitle READ remindersTitle CONSTANT)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(double primaryOpacity READ primaryOpacity NOTIFY changed)
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity NOTIFY changed)
    Q_PROPERTY(double tertiaryOpacity READ tertiaryOpacity NOTIFY changed)
    Q_PROPERTY(double dividerOpacity READ dividerOpacity NOTIFY changed)
public:
    using Now = std::function<QDateTime()>;
    using OpenURL = std::function<void(const QUrl&)>;

    static constexpr int redrawMilliseconds = 30000;
    // How far ahead a linked meeting becomes the card's event.
    static constexpr double cardLead = 900;
    static constexpr double cardWidth = 210;

    CalendarViewModel(AppCalendarService& service, SettingsStore& settings, QObject* parent = nullptr);

    // Tests: a fixed time and a recorder of opened links.
    void setNow(Now now);
    void setOpenURL(OpenURL open) { openURL_ = std::move(open); }
    const QTimer& redrawTimer() const { return timer_; }

    QString access() const;
    bool showsPrompt() const;
    QString promptSymbol() const;
    QString promptText() const;
    QString promptButton() const;
    bool showsQuickAdd() const;
    bool showsEmptyState() const { return !showsPrompt() && sectionsEmpty_ && !hasReminders(); }
    static QString emptySymbol() { return QStringLiteral("calendar"); }
    static QString emptyText();
    bool showsAgenda() const { return !showsPrompt() && !showsEmptyState(); }
    bool hasReminders() const;
    static QString remindersTitle();
    bool hasCard() const { return showsAgenda() && !card_.isEmpty(); }
    QVariantMap card() const { return showsAgenda() ? card_ : QVariantMap{}; }
    QVariantList rows() const { return showsAgenda() ? rows_ : QVariantList{}; }
    double primaryOpacity() const { return 1.0; }
    double secondaryOpacity() const;
    double tertiaryOpacity() const;
    double dividerOpacity() const;

    static QColor dotColor(const std::optional<EventColor>& color);
    // "Join Google Meet".
    static QString joinText(const AgendaEvent& event);

    Q_INVOKABLE void requestAccess();
    Q_INVOKABLE void join(const QUrl& url);
    // A view shows the model, or stopped: the 30 s redraw runs only in between.
    Q_INVOKABLE void viewShown();
    Q_INVOKABLE void viewHidden();

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void updateTimer();

    AppCalendarService& service_;
    SettingsStore& settings_;
    Now now_;
    OpenURL openURL_;
    QTimer timer_;
    int viewers_ = 0;
    bool sectionsEmpty_ = true;
    QVariantMap card_;
    QVariantList rows_;
};

}  // namespace orbly
