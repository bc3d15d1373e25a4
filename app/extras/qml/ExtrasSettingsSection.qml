import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The extras' settings: the four switches with their descriptions, each one's options
// while it is on, and the snippet list. Every value comes from and goes straight to its
// model (ExtrasSettingsModel).
Column {
    id: root
    objectName: "extrasSettingsSection"
    required property QtObject model
    // The permission centre the Accessibility rows show; none: no rows.
    property QtObject permissions: null
    // The settings window's shortcut recorder; none: no shortcut row.
    property QtObject recorder: null

    width: parent ? parent.width : implicitWidth
    spacing: 18

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    onOnScreenChanged: if (onScreen) model.shown()

    component ToolSwitch: SettingsToggle {
        id: toggle
        property string description: ""
        Layout.fillWidth: true
        implicitHeight: Math.max(column.implicitHeight, trackHeight) + 4
        contentItem: Column {
            id: column
            spacing: 2
            CorvanaText {
                width: parent.width
                text: toggle.text
                wrapMode: Text.Wrap
            }
            CorvanaText {
                objectName: toggle.objectName + "Description"
                width: parent.width
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: toggle.description
            }
        }
    }

    SettingsSection {
        objectName: "extrasSection"
        title: root.model.text("Extras")
        footer: root.model.text("Switched-on extras appear in the palette (Ctrl+Alt+K). Everything runs on this computer.")

        ToolSwitch {
            objectName: "translateSwitch"
            text: root.model.text("Translate")
            description: root.model.translateDescription
            enabled: root.model.translationAvailable
            checked: root.model.translateOn
            onFlipped: on => root.model.translateOn = on
        }
        SettingsPicker {
            objectName: "targetPicker"
            Layout.fillWidth: true
            visible: root.model.translationAvailable && root.model.translateOn
            text: root.model.text("Translate into")
            options: root.model.targetItems.map(item => ({ raw: item.value, title: item.text }))
            current: root.model.targetIndex < 0 ? "\u0000" : root.model.target
            onChosen: raw => root.model.target = raw
        }
        SettingsToggle {
            objectName: "useSelectionToggle"
            Layout.fillWidth: true
            visible: root.model.translationAvailable && root.model.translateOn
            text: root.model.text("Use the selected text (copies it with Ctrl+C)")
            toolTip: root.model.text("Needs Accessibility. Without it, or with nothing selected, the clipboard is translated.")
            checked: root.model.useSelection
            onFlipped: on => root.model.useSelection = on
        }
        PermissionStatusRow {
            objectName: "translateAccessibilityRow"
            Layout.fillWidth: true
            visible: root.permissions !== null && root.model.translationAvailable && root.model.translateOn
                     && root.model.useSelection
            permission: "accessibility"
            reason: root.model.text("To copy the selected text.")
            center: root.permissions
        }

        ToolSwitch {
            objectName: "colorSwitch"
            text: root.model.text("Colour picker")
            description: root.model.text("Pick any pixel on screen; its code goes to the clipboard.")
            checked: root.model.colorOn
            onFlipped: on => root.model.colorOn = on
        }
        SettingsPicker {
            objectName: "formatPicker"
            Layout.fillWidth: true
            visible: root.model.colorOn
            text: root.model.text("Copy as")
            options: root.model.formatItems.map(item => ({ raw: item.value, title: item.text }))
            current: root.model.formatIndex < 0 ? "\u0000" : root.model.colorFormat
            onChosen: raw => root.model.colorFormat = raw
        }
        RowLayout {
            objectName: "shortcutRow"
            Layout.fillWidth: true
            visible: root.model.colorOn && root.recorder !== null
            spacing: 12
            CorvanaText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: root.model.text("Shortcut")
            }
            Loader {
                Layout.alignment: Qt.AlignVCenter
                active: root.recorder !== null && root.model.colorOn
                sourceComponent: HotKeyRecorder {
                    objectName: "colorPickerRecorder"
                    recorder: root.recorder
                    target: "colorPicker"
                }
            }
        }

        ToolSwitch {
            objectName: "statsSwitch"
            text: root.model.text("System stats glance")
            description: root.model.text("CPU, memory, network and disk. Measured only while the glance is open.")
            checked: root.model.statsOn
            onFlipped: on => root.model.statsOn = on
        }
    }

    SettingsSection {
        objectName: "snippetsSection"
        title: root.model.text("Snippets")

        ToolSwitch {
            objectName: "snippetsSwitch"
            text: root.model.text("Snippets")
            description: root.model.text("Reusable text from the palette, with {date} and {clipboard} filled in.")
            checked: root.model.snippetsOn
            onFlipped: on => root.model.snippetsOn = on
        }
        SettingsToggle {
            objectName: "pasteToggle"
            Layout.fillWidth: true
            visible: root.model.snippetsOn
            text: root.model.text("Paste into the front app")
            toolTip: root.model.text("Needs Accessibility. Without it, snippets are copied and you press Ctrl+V.")
            checked: root.model.pasteSnippets
            onFlipped: on => root.model.pasteSnippets = on
        }
        PermissionStatusRow {
            objectName: "snippetsAccessibilityRow"
            Layout.fillWidth: true
            visible: root.permissions !== null && root.model.snippetsOn && root.model.pasteSnippets
            permission: "accessibility"
            reason: root.model.text("To paste snippets with Ctrl+V.")
            center: root.permissions
        }
        Loader {
            objectName: "snippetListLoader"
            Layout.fillWidth: true
            active: root.model.snippetsOn && root.model.snippets !== null
            visible: active
            sourceComponent: SnippetListRows {
                list: root.model.snippets
                texts: root.model
            }
        }
    }
}
