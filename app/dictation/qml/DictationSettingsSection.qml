import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The settings window's Dictation tab: seven groups whose controls write their
// "orbly.dictation." keys at once through `model` (DictationSettingsSectionModel); the
// shortcut row is the window's one recorder with the target "dictation".
Column {
    id: root
    objectName: "dictationSettingsSection"
    required property QtObject model
    required property QtObject recorder
    readonly property var values: model.values
    readonly property string k: "orbly.dictation."

    width: parent ? parent.width : 520
    spacing: 18
    Component.onCompleted: model.appeared()
    onVisibleChanged: if (visible) model.appeared()

    component Hint: CorvanaText {
        Layout.fillWidth: true
        style: "footnote"
        color: Corvana.colors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    component Toggle: SettingsToggle {
        property string key
        Layout.fillWidth: true
        checked: root.values[root.k + key] === true
        onFlipped: on => root.model.set(root.k + key, on)
    }
    component Picker: SettingsPicker {
        property string key
        Layout.fillWidth: true
        current: root.values[root.k + key]
        onChosen: raw => root.model.set(root.k + key, raw)
    }
    component SmallButton: SoftCapsuleButton {
        size: "small"
        prominence: "secondary"
    }

    SettingsSection {
        objectName: "dictationGroup"
        title: root.model.text("Dictation")
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            CorvanaText { Layout.fillWidth: true; text: root.model.text("Start with") }
            // Its own box: the fn option is shown but cannot be chosen.
            Controls.ComboBox {
                id: triggerBox
                objectName: "triggerPicker"
                Accessible.name: root.model.text("Start with")
                model: root.model.triggerOptions
                textRole: "title"
                valueRole: "raw"
                font: CorvanaType.font("body")
                implicitContentWidthPolicy: Controls.ComboBox.WidestText
                currentIndex: {
                    const options = root.model.triggerOptions
                    for (let i = 0; i < options.length; ++i)
                        if (options[i].raw === root.values[root.k + "trigger"])
                            return i
                    return -1
                }
                delegate: Controls.ItemDelegate {
                    required property var modelData
                    required property int index
                    width: triggerBox.width
                    text: modelData.title
                    enabled: modelData.enabled
                    highlighted: triggerBox.highlightedIndex === index
                }
                onActivated: index => {
                    const chosen = root.model.triggerOptions[index]
                    if (chosen.enabled)
                        root.model.set(root.k + "trigger", chosen.raw)
                }
            }
        }
        Hint {
            objectName: "holdHint"
            visible: root.model.holdTrigger
            text: root.model.text("Hold the key to talk. Orbly needs Input Monitoring to notice it; it never reads what you type.")
        }
        RowLayout {
            objectName: "shortcutRow"
            Layout.fillWidth: true
            visible: !root.model.holdTrigger
            CorvanaText { Layout.fillWidth: true; text: root.model.text("Shortcut") }
            HotKeyRecorder {
                objectName: "dictationRecorder"
                recorder: root.recorder
                target: "dictation"
            }
        }
        Hint {
            objectName: "shortcutHint"
            visible: !root.model.holdTrigger
            text: root.model.text("Hold to talk and let go to insert. Tap to keep listening; press again to stop. Esc cancels.")
        }
        Picker {
            objectName: "languagePicker"
            key: "language"
            text: root.model.text("Language")
            options: root.model.languageOptions
        }
        Hint {
            objectName: "languageLine"
            text: root.model.languageLine
        }
        Hint {
            objectName: "engineNotice"
            visible: root.model.engineNotice !== ""
            text: root.model.engineNotice
        }
    }

    SettingsSection {
        objectName: "whileDictatingGroup"
        title: root.model.text("While dictating")
        Toggle { objectName: "liveTextToggle"; key: "liveText"; text: root.model.text("Show live text under the notch") }
        Toggle { objectName: "duckingToggle"; key: "ducking"; text: root.model.text("Lower other audio while listening") }
        Toggle {
            objectName: "keepOnClipboardToggle"
            key: "keepOnClipboard"
            text: root.model.text("Keep dictated text on the clipboard")
        }
        Toggle {
            objectName: "refineToggle"
            key: "refine"
            enabled: root.model.refineAvailable
            text: root.model.text("Polish with an on-device language model")
        }
        Hint { objectName: "refineHint"; text: root.model.refineHint }
    }

    // The "Apps and websites" group: the rules editor's own view, loaded with its model.
    Loader {
        id: appRules
        objectName: "appRulesSlot"
        width: root.width
        active: root.model.appRulesView.toString() !== ""
        Component.onCompleted: if (active) setSource(root.model.appRulesView, {"section": root.model.appRules})
    }

    SettingsSection {
        objectName: "permissionsGroup"
        title: root.model.text("Permissions")
        Repeater {
            model: root.model.permissionRows
            PermissionStatusRow {
                required property var modelData
                objectName: "permissionRow_" + modelData.permission
                Layout.fillWidth: true
                permission: modelData.permission
                reason: modelData.reason
                center: root.model.permissions
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Hint { text: root.model.text("Nothing is asked until you use dictation.") }
            SmallButton {
                objectName: "setupButton"
                text: root.model.text("Set Up…")
                onClicked: root.model.showSetup()
            }
        }
    }

    SettingsSection {
        objectName: "dictionaryGroup"
        title: root.model.text("Dictionary")
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CorvanaText { text: root.model.text("Personal dictionary") }
                Hint {
                    objectName: "dictionarySummary"
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    text: root.model.dictionarySummary
                }
            }
            SmallButton {
                objectName: "editDictionaryButton"
                text: root.model.text("Edit…")
                onClicked: root.model.showDictionary()
            }
        }
        Hint {
            text: root.model.text("Fixes the spelling of what dictation hears: each word's “heard as” forms are written as the word.")
        }
    }

    SettingsSection {
        objectName: "historyGroup"
        title: root.model.text("History")
        Toggle { objectName: "historyToggle"; key: "history"; text: root.model.text("Keep dictation history") }
        Picker {
            objectName: "retentionPicker"
            key: "historyRetention"
            enabled: root.values[root.k + "history"] === true
            text: root.model.text("Keep for")
            options: root.model.retentionOptions
        }
        RowLayout {
            Layout.fillWidth: true
            Hint { text: root.model.text("Text only, on this computer. Audio is never kept. Turning history off deletes it.") }
            SmallButton {
                objectName: "showHistoryButton"
                enabled: root.values[root.k + "history"] === true
                text: root.model.text("Show History…")
                onClicked: root.model.showHistory()
            }
        }
    }

    SettingsSection {
        objectName: "voiceNotesGroup"
        title: root.model.text("Voice notes")
        Toggle { objectName: "voiceNotesToggle"; key: "voiceNotes"; text: root.model.text("Voice notes") }
        Picker {
            objectName: "modifierPicker"
            key: "voiceNoteModifier"
            visible: root.values[root.k + "voiceNotes"] === true
            text: root.model.text("Add key")
            options: root.model.modifierOptions
        }
        Picker {
            objectName: "destinationPicker"
            key: "voiceNoteDestination"
            visible: root.values[root.k + "voiceNotes"] === true
            text: root.model.text("Send to")
            options: root.model.destinationOptions
        }
        Hint {
            objectName: "voiceNoteHint"
            visible: root.values[root.k + "voiceNotes"] === true
            text: root.model.voiceNoteHint
        }
        RowLayout {
            objectName: "destinationRow"
            Layout.fillWidth: true
            visible: root.values[root.k + "voiceNotes"] === true
            Row {
                Layout.fillWidth: true
                spacing: 6
                CorvanaSymbol { name: root.model.destinationSymbol; pointSize: 13 }
                CorvanaText { text: root.model.destinationTitle }
            }
            RowLayout {
                spacing: 8
                CorvanaText {
                    objectName: "destinationStatus"
                    color: Corvana.colors.textSecondary
                    text: root.model.destinationStatus
                }
                SmallButton {
                    objectName: "destinationSettingsButton"
                    visible: root.model.destinationNeedsSettings
                    text: root.model.text("Open System Settings")
                    onClicked: root.model.openDestinationSettings()
                }
            }
        }
        Hint {
            objectName: "voiceNotesOffHint"
            visible: root.values[root.k + "voiceNotes"] !== true
            text: root.model.text("Hold an extra key with your dictation key to save what you say as a note or reminder instead of typing it.")
        }
    }
}
