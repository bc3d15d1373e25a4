import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The call-transcript part of the settings window's Calls pane: the switches, the
// permissions and the retention, then the saved transcripts. What it shows and does is
// `model` (CallTranscriptSettingsModel).
Column {
    id: root
    objectName: "callTranscriptSettingsSection"
    required property QtObject model
    property bool confirmDeleteAll: false
    onConfirmDeleteAllChanged: if (confirmDeleteAll) confirm.open()

    width: parent ? parent.width : 520
    spacing: 18

    component Footnote: CorvanaText {
        Layout.fillWidth: true
        style: "footnote"
        color: Corvana.colors.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    component RowButton: T.AbstractButton {
        id: rowButton
        property string symbol
        property color tint: Corvana.colors.text
        hoverEnabled: true
        implicitWidth: 22
        implicitHeight: 22
        Accessible.role: Accessible.Button
        Accessible.name: text
        contentItem: CorvanaSymbol { name: rowButton.symbol; pointSize: 12; color: rowButton.tint }
        CorvanaToolTip { text: rowButton.text; shown: rowButton.hovered }
    }

    SettingsSection {
        objectName: "callTranscriptFormSection"
        title: root.model.text("Call transcripts")
        footer: root.model.text("Laws on recording and transcribing calls vary by place. Orbly always asks you to tell everyone first.")

        RowLayout {
            objectName: "callTranscriptBlocker"
            Layout.fillWidth: true
            visible: root.model.blocked
            spacing: 6
            CorvanaSymbol {
                objectName: "callTranscriptBlockerSymbol"
                name: root.model.blockerSymbol
                pointSize: 12
                color: Corvana.colors.textSecondary
            }
            CorvanaText {
                objectName: "callTranscriptBlockerText"
                Layout.fillWidth: true
                text: root.model.blockerText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
        CorvanaText {
            objectName: "callTranscriptDescription"
            Layout.fillWidth: true
            visible: !root.model.blocked
            style: "callout"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: root.model.text("Transcribe a call on this computer, only after you press Start and tell everyone on it. A red dot stays by the notch while it runs. Text only; audio is never saved.")
        }
        SettingsToggle {
            objectName: "offerToggle"
            Layout.fillWidth: true
            visible: !root.model.blocked
            text: root.model.text("Offer to transcribe when a call starts")
            checked: root.model.offer
            onFlipped: on => root.model.offer = on
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: !root.model.blocked
            spacing: 2
            SettingsToggle {
                objectName: "summaryToggle"
                Layout.fillWidth: true
                enabled: root.model.canSummarize
                text: root.model.text("Summarise after the call")
                checked: root.model.summary
                onFlipped: on => root.model.summary = on
            }
            Footnote {
                objectName: "summaryCaption"
                text: root.model.summaryCaption
            }
        }
        PermissionStatusRow {
            objectName: "microphoneRow"
            Layout.fillWidth: true
            visible: !root.model.blocked && root.model.permissions !== null
            permission: "microphone"
            center: root.model.permissions
            reason: root.model.text("Your side of the call")
        }
        PermissionStatusRow {
            objectName: "systemAudioRow"
            Layout.fillWidth: true
            visible: !root.model.blocked && root.model.permissions !== null
            permission: "systemAudioRecording"
            center: root.model.permissions
            reason: root.model.text("The other side, from the call app only")
        }
        SettingsPicker {
            objectName: "transcriptRetentionPicker"
            Layout.fillWidth: true
            text: root.model.text("Delete transcripts after")
            options: root.model.retentionOptions.map(option => ({ raw: String(option.days), title: option.label }))
            current: String(root.model.retentionDays)
            onChosen: raw => root.model.retentionDays = Number(raw)
        }
    }

    SettingsSection {
        objectName: "savedTranscriptsSection"
        title: root.model.text("Saved transcripts")

        CorvanaText {
            objectName: "noSavedTranscripts"
            visible: root.model.rows.length === 0
            color: Corvana.colors.textSecondary
            text: root.model.text("No saved transcripts.")
        }
        Repeater {
            model: root.model.rows
            ColumnLayout {
                id: row
                required property var modelData
                objectName: "savedRow_" + modelData.id
                Layout.fillWidth: true
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    T.AbstractButton {
                        objectName: "disclosure"
                        implicitWidth: 16
                        implicitHeight: 16
                        Accessible.role: Accessible.Button
                        Accessible.name: row.modelData.title
                        contentItem: CorvanaSymbol {
                            name: row.modelData.expanded ? "chevron.down" : "chevron.right"
                            pointSize: 10
                            color: Corvana.colors.textSecondary
                        }
                        onClicked: root.model.setExpanded(row.modelData.id, !row.modelData.expanded)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        CorvanaText {
                            objectName: "savedTitle"
                            Layout.fillWidth: true
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        Footnote {
                            objectName: "savedDate"
                            text: row.modelData.date
                        }
                    }
                    RowButton {
                        objectName: "copyButton"
                        symbol: "doc.on.doc"
                        text: root.model.text("Copy as Markdown")
                        onClicked: root.model.copyTranscript(row.modelData.id)
                    }
                    RowButton {
                        objectName: "shelfButton"
                        symbol: "tray.and.arrow.down"
                        text: root.model.text("Add to Shelf")
                        onClicked: root.model.addToShelf(row.modelData.id)
                    }
                    RowButton {
                        objectName: "deleteNowButton"
                        symbol: "trash"
                        tint: Qt.rgba(1.0, 0.33, 0.3, 1)
                        text: root.model.text("Delete now")
                        onClicked: root.model.deleteTranscript(row.modelData.id)
                    }
                }
                // Built only while open.
                Loader {
                    objectName: "savedContent"
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    active: row.modelData.expanded
                    visible: active
                    sourceComponent: ColumnLayout {
                        spacing: 4
                        Repeater {
                            model: row.modelData.content === "summary" ? row.modelData.bullets : []
                            CorvanaText {
                                required property var modelData
                                objectName: "summaryBullet"
                                Layout.fillWidth: true
                                style: "callout"
                                text: modelData
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                            }
                        }
                        Repeater {
                            model: row.modelData.content === "summary" ? row.modelData.items : []
                            RowLayout {
                                id: item
                                required property var modelData
                                objectName: "actionItem"
                                Layout.fillWidth: true
                                CorvanaText {
                                    Layout.fillWidth: true
                                    style: "callout"
                                    text: item.modelData.text
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                }
                                CorvanaButton {
                                    objectName: "addToRemindersButton"
                                    text: root.model.text("Add to Reminders")
                                    onClicked: root.model.addToReminders(item.modelData.title)
                                }
                            }
                        }
                        Controls.BusyIndicator {
                            objectName: "summaryProgress"
                            visible: row.modelData.content === "running"
                            running: visible
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Footnote {
                            objectName: "summaryFailed"
                            visible: row.modelData.content === "failed"
                            text: root.model.text("Couldn't summarise this call.")
                        }
                        CorvanaButton {
                            objectName: "summariseButton"
                            visible: row.modelData.content === "summarise"
                            text: root.model.text("Summarise")
                            onClicked: root.model.summarize(row.modelData.id)
                        }
                    }
                }
            }
        }
        CorvanaButton {
            objectName: "deleteAllTranscriptsButton"
            visible: root.model.rows.length > 0
            text: root.model.text("Delete all transcripts…")
            onClicked: root.confirmDeleteAll = true
        }
    }

    Controls.Dialog {
        id: confirm
        objectName: "deleteAllTranscriptsDialog"
        width: 360
        modal: true
        anchors.centerIn: Controls.Overlay.overlay
        title: root.model.text("Delete all call transcripts?")
        onClosed: root.confirmDeleteAll = false
        contentItem: CorvanaText {
            text: root.model.text("This can't be undone. Call notes are kept.")
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                objectName: "cancelDeleteAllTranscripts"
                text: root.model.text("Cancel")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                objectName: "confirmDeleteAllTranscripts"
                text: root.model.text("Delete all")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.DestructiveRole
                onClicked: { root.model.deleteAll(); confirm.close(); }
            }
        }
    }
}
