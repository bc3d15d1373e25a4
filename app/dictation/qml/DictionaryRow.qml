import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// One word of the personal dictionary: its checkbox, the written form and the forms heard
// instead. The row never changes the word: a click asks the owner through setEnabled.
Item {
    id: row
    objectName: "dictionaryRow"

    property string written: ""
    property var spokenForms: []
    property bool isEnabled: true
    signal setEnabled(bool enabled)

    readonly property string heardLine: spokenForms.length > 0
        ? DictationLibraryTexts.format("Heard as: %@", [spokenForms.join(", ")]) : ""

    implicitWidth: 320
    implicitHeight: content.implicitHeight + 4

    Row {
        id: content
        y: 2
        width: parent.width
        spacing: 8

        Controls.CheckBox {
            id: check
            objectName: "dictionaryRowCheck"
            checked: row.isEnabled
            // The owner passes the changed word back; the box shows its value meanwhile.
            checkable: false
            padding: 0
            Accessible.name: DictationLibraryTexts.text("Use this word")
            onClicked: row.setEnabled(!row.isEnabled)
        }

        Column {
            width: parent.width - check.width - 8
            spacing: 2
            CorvanaText {
                objectName: "dictionaryRowWritten"
                width: parent.width
                style: "body"
                weight: Font.Medium
                text: row.written
                color: row.isEnabled ? Corvana.colors.text : Corvana.colors.textSecondary
                elide: Text.ElideRight
            }
            CorvanaText {
                objectName: "dictionaryRowHeard"
                width: parent.width
                visible: row.spokenForms.length > 0
                style: "subheadline"
                text: row.heardLine
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
