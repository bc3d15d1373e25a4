import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// The sheet that edits one word over its window: the written form, the forms heard
// instead, Cancel (Escape) and Save (Return). Everything goes through its model.
Rectangle {
    id: overlay
    objectName: "dictionaryEntrySheet"

    property QtObject sheet: null

    visible: sheet !== null
    color: "#66000000"

    // Modal: nothing below takes the pointer while it shows.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: 360
        height: body.implicitHeight + 32
        radius: 10
        color: Corvana.colors.background
        border.color: Corvana.colors.separator

        Keys.onEscapePressed: if (overlay.sheet) overlay.sheet.cancel()

        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            CorvanaText {
                objectName: "sheetTitle"
                style: "headline"
                text: overlay.sheet ? overlay.sheet.title : ""
                width: parent.width
                elide: Text.ElideRight
            }
            CorvanaText {
                style: "footnote"
                text: DictationLibraryTexts.text("Written")
            }
            Controls.TextField {
                id: writtenField
                objectName: "sheetWritten"
                width: parent.width
                text: overlay.sheet ? overlay.sheet.written : ""
                onTextEdited: if (overlay.sheet) overlay.sheet.written = text
                Accessible.name: DictationLibraryTexts.text("Written")
                Keys.onReturnPressed: if (overlay.sheet) overlay.sheet.commit()
                Keys.onEscapePressed: if (overlay.sheet) overlay.sheet.cancel()
            }
            CorvanaText {
                style: "footnote"
                text: DictationLibraryTexts.text("Heard as")
            }
            Controls.TextField {
                objectName: "sheetHeard"
                width: parent.width
                text: overlay.sheet ? overlay.sheet.heard : ""
                onTextEdited: if (overlay.sheet) overlay.sheet.heard = text
                Accessible.name: DictationLibraryTexts.text("Heard as")
                Keys.onReturnPressed: if (overlay.sheet) overlay.sheet.commit()
                Keys.onEscapePressed: if (overlay.sheet) overlay.sheet.cancel()
            }
            CorvanaText {
                style: "footnote"
                color: Corvana.colors.textSecondary
                text: DictationLibraryTexts.text("Separate several with commas.")
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Controls.Button {
                    objectName: "sheetCancel"
                    text: DictationLibraryTexts.text("Cancel")
                    onClicked: if (overlay.sheet) overlay.sheet.cancel()
                }
                Controls.Button {
                    objectName: "sheetSave"
                    text: DictationLibraryTexts.text("Save")
                    highlighted: true
                    enabled: overlay.sheet ? overlay.sheet.canSave : false
                    onClicked: if (overlay.sheet) overlay.sheet.commit()
                }
            }
        }
    }

    onVisibleChanged: if (visible) writtenField.forceActiveFocus()
}
