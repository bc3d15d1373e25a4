import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI

// The sheet that edits one snippet: its name, keyword and text, filled from the snippet
// when it opens; Save (Return) is possible once the text has something besides white
// space, Cancel (Escape) stores nothing.
Column {
    id: root
    objectName: "snippetEditor"
    required property QtObject list
    required property QtObject texts

    width: 440
    padding: 20
    spacing: 12

    readonly property bool canSave: root.list.canSave(textArea.text)

    function fill() {
        nameField.text = root.list.editName
        keywordField.text = root.list.editKeyword
        textArea.text = root.list.editText
    }
    function save() {
        if (root.canSave)
            root.list.save(nameField.text, keywordField.text, textArea.text)
    }
    Component.onCompleted: fill()
    Connections {
        target: root.list
        function onEditingChanged() { if (root.list.editing) root.fill() }
    }

    Keys.onEscapePressed: root.list.cancel()

    CorvanaText {
        style: "headline"
        text: root.texts.text("Snippet")
    }
    GridLayout {
        width: parent.width - 2 * root.padding
        columns: 2
        columnSpacing: 8
        CorvanaText { text: root.texts.text("Name") }
        Controls.TextField {
            id: nameField
            objectName: "snippetName"
            Layout.fillWidth: true
            Keys.onReturnPressed: root.save()
        }
        CorvanaText { text: root.texts.text("Keyword (optional)") }
        Controls.TextField {
            id: keywordField
            objectName: "snippetKeywordField"
            Layout.fillWidth: true
            Keys.onReturnPressed: root.save()
        }
    }
    Controls.TextArea {
        id: textArea
        objectName: "snippetText"
        width: parent.width - 2 * root.padding
        height: Math.max(140, implicitHeight)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font: CorvanaType.font("body")
        background: Rectangle {
            color: "transparent"
            radius: 8
            border.width: 0.5
            border.color: Qt.rgba(Corvana.colors.textSecondary.r, Corvana.colors.textSecondary.g,
                                  Corvana.colors.textSecondary.b, 0.25)
        }
    }
    CorvanaText {
        width: parent.width - 2 * root.padding
        style: "footnote"
        color: Corvana.colors.textSecondary
        wrapMode: Text.Wrap
        text: root.texts.text("Placeholders: {date} {time} {datetime} {isodate} {weekday} {date:d MMM yyyy} {clipboard}. Type {{ or }} for a brace.")
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: root.padding
        spacing: 8
        CorvanaButton {
            objectName: "snippetCancel"
            text: root.texts.text("Cancel")
            onClicked: root.list.cancel()
        }
        CorvanaButton {
            objectName: "snippetSave"
            kind: "prominent"
            text: root.texts.text("Save")
            enabled: root.canSave
            onClicked: root.save()
        }
    }
}
