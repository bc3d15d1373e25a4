#pragma once

#include "app/shell/early_key_hold.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QKeyEvent;
class QQuickItem;

namespace orbly {

class NotchActions;

// The keys of the open panel while it has the keyboard: Escape closes it, Ctrl+Tab and
// Ctrl+Shift+Tab (or Ctrl+Shift+] and [) step through the tabs, Ctrl+1…9 jumps to a tab,
// Ctrl+F searches the clipboard, Ctrl+N adds a note and Ctrl+comma opens the settings.
// An area's focused key view is offered each key first (`Collaborators::offerKeyPress`);
// a key either handles goes no further; a key with text typed while no item of the panel
// takes keys waits for the first that does (`EarlyKeyHold`); every other key passes untouched. (The desktop's
// Control key stands for both of the panel's Control and Command keys.) When the open panel
// loses the keyboard to another window it closes as on Escape: the keys typed next are
// that window's, and the panel would stay over it for good; a window of the app that holds
// the panel open (`Collaborators::keepsPanelOpen`) leaves it open. Main thread only.
class PanelKeyboard : public QObject {
    Q_OBJECT
public:
    explicit PanelKeyboard(NotchActions& actions, QObject* parent = nullptr);
    ~PanelKeyboard() override;

    // Acts on a key press meant for the open, expanded, key panel; true when handled.
    bool handleKeyPress(QObject* target, const QKeyEvent& event);

    // Closes the open, expanded panel as Escape does (before another window of the app is
    // shown, which it would cover); false when it was not open.
    bool closePanel();

    // A left press outside the notch, at a point in desktop coordinates, seen by the
    // pointer monitor: while the open, expanded panel has the keyboard it closes as on
    // Escape, unless the press is the app's own (see the definition); true when it closed.
    // Some window managers keep counting the window the keyboard came from as focused, so
    // a click back into it moves no keyboard and brings no FocusOut.
    bool pressOutside(QPointF desktopPoint);

    // After the delay, while the panel still has the keyboard: the text cursor goes to
    // the panel's first visible, editable text field.
    void focusTextField(double delay);
    // The first visible, editable text field under the item, depth first.
    static QQuickItem* firstTextField(QQuickItem* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<NotchActions> actions_;
    // Keys typed while the view that takes them is still being made (a long note opening).
    EarlyKeyHold earlyKeys_;
    // Where the app's last press into a popup was, until the monitor reports a press.
    std::optional<QPointF> popupPress_;
};

}  // namespace orbly
