#pragma once

#include <QObject>
#include <QString>

namespace corvana {
class CorvanaUpdater;
}

namespace orbly {

// The Updates pane's model over the updater: the toggle, "Check Now", the last-checked
// text and the note with the reason while updates are off.
class UpdatesSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticChecks READ automaticChecks NOTIFY changed)
    Q_PROPERTY(bool toggleEnabled READ toggleEnabled NOTIFY changed)
    Q_PROPERTY(bool canCheckNow READ canCheckNow NOTIFY changed)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY changed)
    Q_PROPERTY(bool showsUnavailableNote READ showsUnavailableNote NOTIFY changed)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY changed)
    Q_PROPERTY(bool updatesComeFromTheInstall READ updatesComeFromTheInstall NOTIFY changed)

public:
    explicit UpdatesSettingsModel(corvana::CorvanaUpdater& updater, QObject* parent = nullptr);

    bool automaticChecks() const;
    bool toggleEnabled() const;
    bool canCheckNow() const;
    QString lastCheckedText() const;
    bool showsUnavailableNote() const;
    QString unavailableReason() const;
    // The build has no feed or key of its own (every build from the repository): its
    // updates come from where it was installed, the distribution or the source. False
    // when a configured checker failed to start.
    bool updatesComeFromTheInstall() const;

    Q_INVOKABLE void setAutomaticChecks(bool on);
    Q_INVOKABLE void checkNow();

signals:
    void changed();

private:
    corvana::CorvanaUpdater& updater_;
};

}  // namespace orbly
