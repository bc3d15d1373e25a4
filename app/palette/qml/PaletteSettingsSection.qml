import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The palette's settings: its global shortcut, the double-Control switch with its warning,
// and the pinned shortcuts. Every value comes from and goes straight to its model
// (PaletteSettingsModel); the shortcut is the window's recorder.
SettingsSection {
    id: root
    objectName: "paletteSection"
    required property QtObject model
    required property QtObject recorder

    title: CorvanaKit.localized("Palette & Shortcuts")

    RowLayout {
        objectName: "paletteShortcutRow"
        Layout.fillWidth: true
        spacing: 12
        CorvanaText {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: CorvanaKit.localized("Quick palette")
        }
        HotKeyRecorder {
            objectName: "paletteShortcutRecorder"
            Layout.alignment: Qt.AlignVCenter
            recorder: root.recorder
            target: "palette"
        }
    }
    SettingsToggle {
        objectName: "doubleControlToggle"
        Layout.fillWidth: true
        text: CorvanaKit.localized("Double-tap Ctrl to open the panel")
        checked: root.model.doubleControl
        onFlipped: on => root.model.doubleControl = on
    }
    // Linux asks nobody for keyboard recording: the display offers it or not, so there is
    // no button to press.
    CorvanaText {
        objectName: "accessWarning"
        Layout.fillWidth: true
        visible: root.model.showsAccessWarning
        style: "footnote"
        color: Corvana.colors.textSecondary
        text: CorvanaKit.localized("Needs Accessibility access.")
    }

    T.AbstractButton {
        objectName: "pinnedDisclosure"
        Layout.fillWidth: true
        implicitHeight: disclosureRow.implicitHeight + 4
        Accessible.role: Accessible.Button
        Accessible.name: CorvanaKit.localized("Pinned Shortcuts")
        onClicked: root.model.expanded = !root.model.expanded
        contentItem: RowLayout {
            id: disclosureRow
            spacing: 6
            CorvanaSymbol {
                name: "chevron.up"
                pointSize: 11
                color: Corvana.colors.textSecondary
                rotation: root.model.expanded ? 180 : 90
            }
            CorvanaText {
                Layout.fillWidth: true
                text: CorvanaKit.localized("Pinned Shortcuts")
            }
            CorvanaText {
                objectName: "pinnedSummary"
                style: "monoSmall"
                color: Corvana.colors.textSecondary
                text: root.model.pinnedSummary
            }
        }
    }
    ColumnLayout {
        objectName: "pinnedContent"
        Layout.fillWidth: true
        visible: root.model.expanded
        spacing: 6

        RowLayout {
            visible: root.model.listState === "loading"
            spacing: 8
            Controls.BusyIndicator {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                padding: 0
                running: parent.visible
            }
            CorvanaText {
                color: Corvana.colors.textSecondary
                text: CorvanaKit.localized("Loading Shortcuts…")
            }
        }
        CorvanaText {
            objectName: "pinnedHelp"
            Layout.fillWidth: true
            visible: root.model.listState === "names"
            style: "footnote"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: CorvanaKit.localized("Pinned Shortcuts appear as buttons when the palette opens.")
        }
        CorvanaText {
            objectName: "pinnedEmpty"
            Layout.fillWidth: true
            visible: root.model.listState === "empty"
            style: "footnote"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.model.emptyText
        }
        Repeater {
            model: root.model.listState === "names" ? root.model.names : []
            delegate: SettingsToggle {
                objectName: "pinSwitch"
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                toolTip: modelData
                // Read so that both follow every change of the pinned names.
                readonly property var pinnedNow: root.model.pinned
                checked: pinnedNow.indexOf(modelData) >= 0
                enabled: pinnedNow && root.model.canToggle(modelData)
                onFlipped: root.model.toggle(modelData)
            }
        }
    }
}
