import QtQuick
import Corvana.UI

// The input dock's plain text field with its placeholder as the prompt.
Item {
    id: root
    property alias text: input.text
    property string placeholder: ""
    property alias font: input.font
    signal submitted()

    readonly property bool dark: Corvana.dark

    implicitWidth: 200
    implicitHeight: Math.max(input.implicitHeight, prompt.implicitHeight)
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholder

    TextInput {
        id: input
        objectName: "dockInput"
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        color: SoftGlass.contrast(root.dark, 0.85)
        selectByMouse: true
        clip: true
        font: CorvanaType.systemFont(13.5)
        onAccepted: root.submitted()
    }
    Text {
        id: prompt
        objectName: "dockPlaceholder"
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: root.placeholder
        textFormat: Text.PlainText
        font: input.font
        color: SoftGlass.contrast(root.dark, 0.3)
        elide: Text.ElideRight
    }
}
