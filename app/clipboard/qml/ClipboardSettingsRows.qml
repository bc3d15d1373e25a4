import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App
import Orbly.Clipboard

// The clipboard rows of the Jars settings: history size, secret detection and pasting
// with Alt-click. `historyEnabled` is the pane's own history switch; everything else
// comes from ClipboardSettingsRowsModel over the clipboard service handed in.
ColumnLayout {
    id: root
    objectName: "clipboardSettingsRows"
    property bool historyEnabled: true
    // The app's clipboard service; none: the rows change nothing.
    property QtObject service: null
    property alias model: rows

    spacing: 10

    ClipboardSettingsRowsModel {
        id: rows
        service: root.service
        historyEnabled: root.historyEnabled
    }

    // The permission is read again whenever the rows appear.
    Component.onCompleted: if (visible) rows.refresh()
    onVisibleChanged: if (visible) rows.refresh()

    SettingsPicker {
        objectName: "historySizePicker"
        Layout.fillWidth: true
        enabled: rows.historyEnabled
        text: CorvanaKit.localized("History size")
        options: rows.sizes
        current: String(rows.size)
        onChosen: raw => rows.size = parseInt(raw)
    }
    SettingsToggle {
        objectName: "detectSecretsToggle"
        Layout.fillWidth: true
        enabled: rows.historyEnabled
        text: CorvanaKit.localized("Detect secrets")
        toolTip: rows.detectSecretsHelp
        checked: rows.detectSecrets
        onFlipped: on => rows.detectSecrets = on
    }
    RowLayout {
        objectName: "pasteRow"
        Layout.fillWidth: true
        spacing: 12
        CorvanaText {
            objectName: "pasteLabel"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Paste with Alt-click")
            wrapMode: Text.Wrap
        }
        CorvanaText {
            objectName: "pasteOn"
            visible: rows.trusted
            text: CorvanaKit.localized("On")
            color: Corvana.colors.textSecondary
        }
        Item {
            objectName: "allowAccessibility"
            visible: !rows.trusted
            implicitWidth: allowButton.implicitWidth
            implicitHeight: allowButton.implicitHeight
            Controls.Button {
                id: allowButton
                objectName: "allowAccessibilityButton"
                text: CorvanaKit.localized("Allow Accessibility\u2026")
                // Nothing to grant on a display without XTest.
                enabled: rows.canAskForAccess
                font: CorvanaType.font("body")
            }
            // A disabled button takes no hover: the tooltip hangs on its frame.
            HoverHandler { id: allowHover }
            CorvanaToolTip { text: rows.accessHelp; shown: allowHover.hovered; delay: 800 }
        }
    }
}
