import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The card's buttons: "bordered" (a faint white fill) or "prominent" (the accent fill).
T.AbstractButton {
    id: control
    property string kind: "bordered"
    property color accent: "white"
    property string hint: ""

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 10
    Accessible.name: text
    Accessible.description: hint
    focusPolicy: Qt.NoFocus

    background: Rectangle {
        radius: 6
        color: control.kind === "prominent" ? control.accent : Qt.rgba(1, 1, 1, 0.14)
        opacity: control.pressed ? 0.75 : 1
    }
    contentItem: Text {
        id: label
        text: control.text
        textFormat: Text.PlainText
        font: CorvanaType.font("callout")
        color: control.kind === "prominent" ? "black" : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
