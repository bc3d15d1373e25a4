#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orbly {

class ShortcutsActions;

// The scripted actions on the session bus: one method of the interface
// "app.corvana.orbly.Actions" per action, at "/app/corvana/orbly/Actions" beside the
// single-instance object. A refusal comes back as the error
// "app.corvana.orbly.Actions.Error.Unavailable" with the refusal's sentence. Texts that
// are optional for an action count as absent when empty; every call answers once the
// action finished (most wait until the notch is ready).
class ShortcutsDBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.corvana.orbly.Actions")
public:
    static inline const QString objectPath = QStringLiteral("/app/corvana/orbly/Actions");
    static inline const QString interfaceName = QStringLiteral("app.corvana.orbly.Actions");
    static inline const QString unavailableError = QStringLiteral("app.corvana.orbly.Actions.Error.Unavailable");

    explicit ShortcutsDBusService(ShortcutsActions& actions, QObject* parent = nullptr);
    ~ShortcutsDBusService() override;

    // Exports the object on the connection (the one that owns the app's name).
    bool registerOn(QDBusConnection connection);

public Q_SLOTS:
    void AddFilesToShelf(const QStringList& files);
    // The shelf's files that still exist (answered later; `files` is the reply's slot).
    void GetShelfFiles(QStringList& files);
    void ClearShelf();
    void StartTimer(double minutes, const QString& label);
    void StartFocusSession(double minutes);
    // "home", "shelf", "clipboard", "calendar", "timers" or "notes".
    void OpenNotchTab(const QString& tab);
    void ShowNotchMessage(const QString& title, const QString& subtitle, const QString& symbol, double seconds);
    // Minutes that are not finite or not above 0 mean no due date.
    void AddReminder(const QString& title, double minutes);
    void StartDictation();

private:
    class PendingReply;
    // The caller is answered later, through the returned reply.
    PendingReply delayedReply();

    ShortcutsActions& actions_;
    QDBusConnection connection_;
    bool registered_ = false;
};

}  // namespace orbly
