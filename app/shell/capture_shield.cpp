/*
 * Answers whether screen captures can see the notch's windows, from the user's setting and what
 * the desktop can do. Both are read anew for each question, so a changed setting counts at once.
 * The registered windows are held as weak pointers, and the list plays no part in the answers.
 */
#include "app/shell/capture_shield.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/panel/panel_window_system.h"

#include <QWindow>

namespace orbly {

CaptureShield::CaptureShield(const SettingsStore& settings, const platform::PanelWindowSystem& windows)
    : settings_(settings), system_(windows) {}

bool CaptureShield::wantsCapturable() const {
    return settings_.boolValue(QString(OrblyDefaults::showInScreenCaptures));
}

void CaptureShield::registerWindow(QWindow* window) {
    if (!window) {
        return;
    }
    // A destroyed window leaves a null pointer behind; dropping these first keeps the list from
    // growing with windows long gone.
    windows_.removeAll(QPointer<QWindow>());
    for (const auto& known : windows_) {
        if (known == window) {
            return;
        }
    }
    windows_.append(window);
    // The desktop offers no per-window capture state to set: the window's state is what
    // isCapturable reports, read from the setting and the desktop.
}

void CaptureShield::refresh() {
    windows_.removeAll(QPointer<QWindow>());
}

bool CaptureShield::protects() const {
    // Both must hold: with the setting off on a desktop that cannot exclude windows, this is false
    // and isCapturable() gives true.
    return !wantsCapturable() && system_.canExcludeFromCapture();
}

bool CaptureShield::isCapturable(const QWindow* window) const {
    Q_UNUSED(window);
    return !protects();
}

QString CaptureShield::settingNote() const {
    if (system_.canExcludeFromCapture()) {
        return {};
    }
    return L10n::string(
        QStringLiteral("This desktop cannot keep windows out of screenshots or screen sharing, so the notch and its panels always show in them."));
}

QList<QWindow*> CaptureShield::windows() const {
    QList<QWindow*> result;
    for (const auto& window : windows_) {
        // A window may have gone since the last pruning.
        if (window) {
            result.append(window.data());
        }
    }
    return result;
}

}  // namespace orbly
