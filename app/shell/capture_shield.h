#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QWindow;

namespace orbly {

class SettingsStore;
namespace platform {
class PanelWindowSystem;
}

// The windows around the notch that may show private things, and whether screen captures
// may see them ("showInScreenCaptures"). Where the desktop cannot keep a window out of
// captures (X11), nothing is hidden and `protects` says so: the shield never claims a
// window is left out. Main thread only.
class CaptureShield {
public:
    CaptureShield(const SettingsStore& settings, const platform::PanelWindowSystem& windows);

    // Adds the window (once) and gives it the capture state the setting asks for.
    void registerWindow(QWindow* window);
    // Re-reads the setting and updates every window still alive.
    void refresh();

    // Whether registered windows are actually left out of captures now.
    bool protects() const;
    // The capture state a window has: false when it is left out of captures.
    bool isCapturable(const QWindow* window) const;
    // The setting's own note on this desktop, for the settings window: empty where the
    // desktop keeps the windows out of captures.
    QString settingNote() const;
    // The windows still alive, in registration order.
    QList<QWindow*> windows() const;

private:
    bool wantsCapturable() const;

    const SettingsStore& settings_;
    const platform::PanelWindowSystem& system_;
    QList<QPointer<QWindow>> windows_;
};

}  // namespace orbly
