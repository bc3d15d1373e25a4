import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The Call Notes part of the settings window's Calls pane: four form sections whose
// controls write their "callNotes." keys at once through `model` (CallNotesSettingsModel).
Column {
    id: root
    objectName: "callNotesSettingsSection"
    required property QtObject model
    readonly property var values: model.values
    readonly property bool detect: values["callNotes.detect"] === true
    property bool confirmDelete: false
    onConfirmDeleteChanged: if (confirmDelete) confirm.open()

    width: parent ? parent.width : 520
    spacing: 18

    component Footnote: CorvanaText {
        Layout.fillWidth: true
        style: "footnote"
        color: Corvana.colors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    component Toggle: SettingsToggle {
        property string key
        Layout.fillWidth: true
        checked: root.values[key] === true
        onFlipped: on => root.model.set(key, on)
    }
    component LabelledSlider: RowLayout {
        id: sliderRow
        property string key
        property string label
        property real from
        property real to
        property real step
        Layout.fillWidth: true
        spacing: 12
        CorvanaText { Layout.fillWidth: true; text: sliderRow.label }
        Controls.Slider {
            objectName: sliderRow.objectName + "Slider"
            Layout.preferredWidth: 200
            Layout.maximumWidth: 200
            Accessible.name: sliderRow.label
            from: sliderRow.from
            to: sliderRow.to
            stepSize: sliderRow.step
            snapMode: Controls.Slider.SnapAlways
            value: root.values[sliderRow.key]
            onMoved: root.model.set(sliderRow.key, value)
        }
    }

    SettingsSection {
        objectName: "callNotesFormSection"
        title: root.model.text("Call notes")
        Toggle {
            objectName: "detectToggle"
            key: "callNotes.detect"
            text: root.model.text("Detect calls")
        }
        Footnote {
            text: root.model.text("Orbly checks which app is using the microphone (Zoom, Teams, a meeting in your browser…). It never records or listens to audio.")
        }
        Footnote {
            objectName: "detectionNote"
            visible: text !== ""
            color: "orange"
            text: root.model.detectionNote
        }
        SettingsPicker {
            objectName: "autoShowPicker"
            Layout.fillWidth: true
            enabled: root.detect
            text: root.model.text("Show call notes when a call starts")
            options: root.model.autoShowOptions
            current: root.values["callNotes.autoShow"]
            onChosen: raw => root.model.set("callNotes.autoShow", raw)
        }
        Toggle {
            objectName: "useCalendarToggle"
            key: "callNotes.useCalendar"
            enabled: root.detect
            text: root.model.text("Use Calendar to name notes and spot meetings in the browser")
        }
        Toggle {
            objectName: "hideAfterCallToggle"
            key: "callNotes.hideAfterCall"
            text: root.model.text("Hide 10 seconds after the call ends (unless pinned)")
        }
        RowLayout {
            objectName: "excludedRow"
            Layout.fillWidth: true
            enabled: root.detect
            opacity: enabled ? 1 : 0.45
            spacing: 6
            CorvanaText { Layout.fillWidth: true; text: root.model.text("Don't show for") }
            CorvanaText {
                objectName: "excludedNone"
                visible: root.model.excluded.length === 0
                color: Corvana.colors.textSecondary
                text: root.model.text("None")
            }
            Repeater {
                model: root.model.excluded
                T.AbstractButton {
                    id: entry
                    required property var modelData
                    objectName: "excludedApp"
                    text: modelData.name
                    hoverEnabled: true
                    Accessible.name: text
                    implicitWidth: entryRow.implicitWidth
                    implicitHeight: entryRow.implicitHeight
                    onClicked: root.model.removeExcludedApp(modelData.id)
                    CorvanaToolTip { text: root.model.text("Show for this app again"); shown: entry.hovered }
                    contentItem: Row {
                        id: entryRow
                        spacing: 3
                        CorvanaSymbol { name: "xmark.circle.fill"; pointSize: 12; color: Corvana.colors.textSecondary }
                        CorvanaText { text: entry.text; textFormat: Text.PlainText }
                    }
                }
            }
            SoftIconButton {
                id: addButton
                objectName: "addAppButton"
                symbol: "plus"
                diameter: 22
                text: root.model.text("Add app")
                onClicked: addMenu.popup(addButton, 0, addButton.height)
            }
            Controls.Menu {
                id: addMenu
                objectName: "addAppMenu"
            }
            Instantiator {
                model: root.model.addable
                Controls.MenuItem {
                    required property var modelData
                    text: modelData.name
                    onTriggered: root.model.addExcludedApp(modelData.id)
                }
                onObjectAdded: (index, object) => addMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => addMenu.removeItem(object)
            }
        }
        PermissionStatusRow {
            objectName: "accessibilityRow"
            Layout.fillWidth: true
            visible: root.model.permissions !== null
            permission: "accessibility"
            center: root.model.permissions
            reason: root.model.text("Optional: lets Orbly read the website in front (e.g. ") + "meet.google.com"
                    + root.model.text(") to tell a browser call from other microphone use.")
        }
    }

    SettingsSection {
        objectName: "panelFormSection"
        title: root.model.text("Panel")
        footer: root.model.text("Notes are Markdown files on this computer only (readable just by you, excluded from backups).")
        SettingsPicker {
            objectName: "templatePicker"
            Layout.fillWidth: true
            text: root.model.text("Template")
            options: root.model.templateOptions
            current: root.values["callNotes.template"]
            onChosen: raw => root.model.set("callNotes.template", raw)
        }
        Controls.TextArea {
            objectName: "customTemplateEditor"
            Layout.fillWidth: true
            Layout.minimumHeight: 90
            visible: root.values["callNotes.template"] === "custom"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: CorvanaType.font("mono")
            Accessible.name: root.model.text("Custom template")
            text: root.values["callNotes.customTemplate"]
            onTextChanged: if (text !== root.values["callNotes.customTemplate"]) root.model.set("callNotes.customTemplate", text)
        }
        Footnote {
            objectName: "customTemplateFootnote"
            visible: root.values["callNotes.template"] === "custom"
            text: root.model.text("Markdown. {title}, {date}, {time} and {app} are filled in.")
        }
        LabelledSlider {
            objectName: "opacity"
            key: "callNotes.opacity"
            label: root.model.text("Panel opacity")
            from: 0.6
            to: 1.0
            step: 0.05
        }
        SettingsPicker {
            objectName: "retentionPicker"
            Layout.fillWidth: true
            text: root.model.text("Keep call notes")
            options: root.model.retentionOptions
            current: String(root.values["callNotes.retentionDays"])
            onChosen: raw => root.model.set("callNotes.retentionDays", Number(raw))
        }
        RowLayout {
            Layout.fillWidth: true
            CorvanaButton {
                objectName: "showFolderButton"
                text: root.model.text("Show Call Notes Folder")
                onClicked: root.model.showFolder()
            }
            Item { Layout.fillWidth: true }
            CorvanaButton {
                objectName: "deleteAllButton"
                text: root.model.text("Delete All Call Notes…")
                onClicked: root.confirmDelete = true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            visible: captureLine.text !== ""
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                CorvanaSymbol {
                    objectName: "captureSymbol"
                    Layout.alignment: Qt.AlignTop
                    name: root.model.captureSymbol
                    pointSize: 12
                    color: Corvana.colors.textSecondary
                }
                CorvanaText {
                    id: captureLine
                    objectName: "captureText"
                    Layout.fillWidth: true
                    text: root.model.captureText
                    wrapMode: Text.Wrap
                }
            }
            Footnote { visible: text !== ""; text: root.model.captureFootnote }
        }
    }

    SettingsSection {
        objectName: "callModeFormSection"
        title: root.model.text("During calls")
        Toggle {
            objectName: "quietPeeksToggle"
            key: "callNotes.callMode.quietPeeks"
            text: root.model.text("Quiet peeks during calls")
        }
        Footnote {
            text: root.model.text("Volume, music, device and download peeks wait. Timers, reminders, low battery, dictation and agent approvals still show.")
        }
        Toggle {
            objectName: "hideEarsToggle"
            key: "callNotes.callMode.hideEars"
            text: root.model.text("Hide the ears during calls")
        }
        Footnote { text: root.model.text("The microphone and camera dots always stay.") }
    }

    SettingsSection {
        objectName: "prompterFormSection"
        title: root.model.text("Teleprompter")
        SettingsStepper {
            objectName: "speedStepper"
            Layout.fillWidth: true
            text: root.model.text("Speed")
            valueText: root.model.wpmText(root.values["callNotes.prompter.wpm"])
            canIncrement: (root.values, root.model.canStepWPM(true))
            canDecrement: (root.values, root.model.canStepWPM(false))
            onIncremented: root.model.stepWPMValue(true)
            onDecremented: root.model.stepWPMValue(false)
        }
        LabelledSlider {
            objectName: "textSize"
            key: "callNotes.prompter.fontSize"
            label: root.model.text("Text size")
            from: 24
            to: 40
            step: 2
        }
        Toggle {
            objectName: "mirrorToggle"
            key: "callNotes.prompter.mirror"
            text: root.model.text("Mirror text (for a beam-splitter prompter)")
        }
        Toggle {
            objectName: "voicePacedToggle"
            key: "callNotes.prompter.voicePaced"
            text: root.model.text("Follow my voice")
        }
        Footnote {
            text: root.model.text("Scrolls as you read, using on-device dictation. The microphone is on only while the prompter plays; nothing is saved.")
        }
        Footnote {
            text: root.model.text("Space plays and pauses, ↑ and ↓ change the speed, ← and → jump a sentence, Ctrl+R starts over.")
        }
    }

    // The confirmation of Delete All.
    Controls.Dialog {
        id: confirm
        objectName: "deleteAllDialog"
        width: 360
        modal: true
        anchors.centerIn: Controls.Overlay.overlay
        title: root.model.text("Delete all call notes?")
        onClosed: root.confirmDelete = false
        contentItem: CorvanaText {
            text: root.model.text("This can't be undone. Notes in the Notes jar aren't affected.")
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                objectName: "cancelDeleteButton"
                text: root.model.text("Cancel")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                objectName: "confirmDeleteButton"
                text: root.model.text("Delete All")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.DestructiveRole
                onClicked: { root.model.deleteAllNotes(); confirm.close(); }
            }
        }
    }
}
