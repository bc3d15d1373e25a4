#pragma once

#include <QObject>
#include <QString>

namespace orbly {

class CaptureShield;
class SettingsStore;

// The Privacy section of the General tab: whether the notch's windows show in
// screenshots and screen sharing. Where the desktop cannot keep windows out of captures
// the switch stays in place, disabled, and the footer says so instead of promising a
// protection (the help text goes too).
class ScreenCaptureSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showInCaptures READ showInCaptures WRITE setShowInCaptures NOTIFY settingsChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(QString footer READ footer NOTIFY settingsChanged)
public:
    ScreenCaptureSettingsModel(SettingsStore& settings, const CaptureShield& shield, QObject* parent = nullptr);

    bool showInCaptures() const;
    void setShowInCaptures(bool on);
    // Whether the switch can do anything on this desktop.
    bool available() const;
    QString help() const;
    // The shield's note where the desktop cannot keep windows out; elsewhere "Some sharing
    // apps can still capture it." while the switch is off, and nothing while it is on.
    QString footer() const;

signals:
    void settingsChanged();

private:
    SettingsStore& settings_;
    const CaptureShield& shield_;
};

}  // namespace orbly
