import QtQuick
import Orbly.Home

// Keep-awake's header button: on indefinitely, or off while on; its context menu holds
// the keep-awake menu. Absent without a keep-awake service.
PanelHeaderButton {
    id: button
    property alias controls: controls

    KeepAwakeControls { id: controls }

    visible: controls.available
    width: visible ? 22 : 0
    symbol: controls.symbol
    text: controls.accessibilityLabel
    helpText: controls.helpText
    highlighted: controls.isOn
    hasContextMenu: true
    Accessible.checkable: true
    Accessible.checked: controls.isOn
    Accessible.description: controls.accessibilityValue
    onClicked: controls.press()
    onContextMenuRequested: (globalPosition) => controls.showMenu(globalPosition)
}
