#pragma once

#include "kit/foundation/app_paths.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <functional>

namespace orbly {

class BatteryMonitor;
class SettingsStore;

// What the Activities settings section shows and does: the live-activity switches that
// belong to no jar, the Parcelle code bridge's permission and the set-up of the `orbly`
// tool. The stored switches are read from and written to the settings store; the four
// view-local values start afresh with each model, which lives as long as its view.
class ActivitiesSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool downloads READ downloads WRITE setDownloads NOTIFY settingsChanged)
    Q_PROPERTY(bool drives READ drives WRITE setDrives NOTIFY settingsChanged)
    Q_PROPERTY(bool capsLock READ capsLock WRITE setCapsLock NOTIFY settingsChanged)
    Q_PROPERTY(bool micMute READ micMute WRITE setMicMute NOTIFY settingsChanged)
    Q_PROPERTY(bool batteryFull READ batteryFull WRITE setBatteryFull NOTIFY settingsChanged)
    Q_PROPERTY(int batteryLevel READ batteryLevel NOTIFY settingsChanged)
    Q_PROPERTY(bool batteryLow READ batteryLow WRITE setBatteryLow NOTIFY settingsChanged)
    Q_PROPERTY(bool custom READ custom WRITE setCustom NOTIFY settingsChanged)
    Q_PROPERTY(bool mailCodes READ mailCodes WRITE setMailCodes NOTIFY settingsChanged)
    Q_PROPERTY(bool mailCodesPaired READ mailCodesPaired NOTIFY settingsChanged)
    Q_PROPERTY(bool privacyInEars READ privacyInEars NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList levelChoices READ levelChoices CONSTANT)
    Q_PROPERTY(QString exampleCommands READ exampleCommands CONSTANT)
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY hasBatteryChanged)
    Q_PROPERTY(bool showTool READ showTool WRITE setShowTool NOTIFY showToolChanged)
    Q_PROPERTY(bool includeHook READ includeHook WRITE setIncludeHook NOTIFY includeHookChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
public:
    // How long the copy button says "Copied".
    static constexpr int copiedMilliseconds = 1500;

    struct Environment {
        // The battery monitor's one-shot reading; none: no battery.
        const BatteryMonitor* battery = nullptr;
        // Where the tool is installed.
        PathEnvironment paths = PathEnvironment::system();
        // Puts plain text on the clipboard (QClipboard by default).
        std::function<void(const QString& text)> copyText;
        // Shows the tool file in the file manager (revealInFileManager by default).
        std::function<void(const std::filesystem::path& file)> reveal;
        // Runs the call once, that many milliseconds later on this thread (a single-shot
        // QTimer by default).
        std::function<void(int milliseconds, std::function<void()> call)> after;
    };

    ActivitiesSettingsModel(SettingsStore& settings, Environment environment, QObject* parent = nullptr);

    bool downloads() const;
    bool drives() const;
    bool capsLock() const;
    bool micMute() const;
    bool batteryFull() const;
    // The stored charged-to level snapped to one of the choices.
    int batteryLevel() const;
    bool batteryLow() const;
    bool custom() const;
    bool mailCodes() const;
    bool mailCodesPaired() const;
    // Whether the Mic & Camera jar is on and shows in the ears (a layout that does not
    // parse counts as the default one).
    bool privacyInEars() const;
    // [{level, title}] of the charged-to choices, the title the level as a percentage of
    // the current locale.
    QVariantList levelChoices() const;
    // The three example lines, never localised.
    QString exampleCommands() const;

    void setDownloads(bool on);
    void setDrives(bool on);
    void setCapsLock(bool on);
    void setMicMute(bool on);
    void setBatteryFull(bool on);
    void setBatteryLow(bool on);
    void setCustom(bool on);
    void setMailCodes(bool on);

    bool hasBattery() const { return hasBattery_; }
    bool showTool() const { return showTool_; }
    void setShowTool(bool on);
    bool includeHook() const { return includeHook_; }
    void setIncludeHook(bool on);
    bool copied() const { return copied_; }

    // Each time the form comes on screen: whether there is a battery.
    Q_INVOKABLE void formShown();
    // Stores the picked level as it is.
    Q_INVOKABLE void chooseLevel(int level);
    // Parcelle asks again before codes are shown.
    Q_INVOKABLE void forgetParcelle();
    // Installs the tool and copies the set-up lines (with the hook when includeHook);
    // nothing visible when the tool cannot be installed.
    Q_INVOKABLE void copyShellSetup();
    // Installs the tool and shows it in the file manager.
    Q_INVOKABLE void showInFileManager();

signals:
    void settingsChanged();
    void hasBatteryChanged();
    void showToolChanged();
    void includeHookChanged();
    void copiedChanged();

private:
    void write(const QString& key, bool on);
    void setCopied(bool on);

    SettingsStore& settings_;
    Environment env_;
    bool hasBattery_ = true;
    bool showTool_ = false;
    bool includeHook_ = true;
    bool copied_ = false;
};

}  // namespace orbly
