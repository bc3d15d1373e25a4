#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace orbly {

class SettingsStore;
namespace platform {
class LoginItem;
}

// What the General tab's own controls show and do: the hover and gesture switches (read
// from and written to the settings store at once) and launch at login (the login item's
// status, re-read each time the form is shown, and the error of the last change). The
// "haptics" key is left alone: this desktop has no haptic trackpads.
class GeneralSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double hoverDelay READ hoverDelay WRITE setHoverDelay NOTIFY settingsChanged)
    Q_PROPERTY(QString hoverDelayText READ hoverDelayText NOTIFY settingsChanged)
    Q_PROPERTY(bool hideInFullScreen READ hideInFullScreen WRITE setHideInFullScreen NOTIFY settingsChanged)
    Q_PROPERTY(bool minimal READ minimal WRITE setMinimal NOTIFY settingsChanged)
    Q_PROPERTY(bool hoverIntent READ hoverIntent WRITE setHoverIntent NOTIFY settingsChanged)
    Q_PROPERTY(bool swipeToOpen READ swipeToOpen WRITE setSwipeToOpen NOTIFY settingsChanged)
    Q_PROPERTY(bool jiggle READ jiggle WRITE setJiggle NOTIFY settingsChanged)
    Q_PROPERTY(QString swipeMode READ swipeMode WRITE setSwipeMode NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList swipeModes READ swipeModes CONSTANT)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY loginChanged)
    Q_PROPERTY(QString loginError READ loginError NOTIFY loginChanged)
public:
    // The slider's range and step, in seconds.
    static constexpr double hoverDelayMaximum = 1.0;
    static constexpr double hoverDelayStep = 0.05;

    GeneralSettingsModel(SettingsStore& settings, platform::LoginItem& loginItem, QObject* parent = nullptr);

    double hoverDelay() const;
    // Clamped to 0…1 s and snapped to the slider's steps.
    void setHoverDelay(double seconds);
    // The delay as whole milliseconds (halves away from zero) in the locale's short
    // measure format: "150 ms".
    QString hoverDelayText() const;
    static QString hoverDelayText(double seconds);

    bool hideInFullScreen() const;
    void setHideInFullScreen(bool on);
    bool minimal() const;
    void setMinimal(bool on);
    bool hoverIntent() const;
    void setHoverIntent(bool on);
    bool swipeToOpen() const;
    void setSwipeToOpen(bool on);
    bool jiggle() const;
    void setJiggle(bool on);
    QString swipeMode() const;
    // Only the modes' raw values are stored.
    void setSwipeMode(const QString& raw);
    // [{raw, title}] in case order.
    QVariantList swipeModes() const;

    bool launchAtLogin() const { return launchAtLogin_; }
    // Registers or unregisters as needed, keeps the error of a failure (clears it
    // otherwise) and ends showing the login item's real status.
    void setLaunchAtLogin(bool wanted);
    QString loginError() const { return loginError_; }

    // Each time the form comes on screen: the login item's status, which may have been
    // changed outside the app.
    Q_INVOKABLE void formShown();

signals:
    void settingsChanged();
    void loginChanged();

private:
    bool readLoginStatus() const;
    void write(const QString& key, const QVariant& value);

    SettingsStore& settings_;
    platform::LoginItem& loginItem_;
    bool launchAtLogin_ = false;
    QString loginError_;
};

}  // namespace orbly
