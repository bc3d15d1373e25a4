import QtQuick
import Corvana.UI

// One button of the notes tab's right column: symbol and title on a rounded fill, the
// help text as its tooltip and accessibility label.
Rectangle {
    id: button

    property string title
    property string symbol
    property string help
    signal activated()

    width: parent ? parent.width : 84
    height: face.implicitHeight + 14
    radius: 8
    color: Qt.rgba(1, 1, 1, mouse.pressed ? 0.18 : 0.12)
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: if (button.enabled) button.activated()

    Row {
        id: face
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 8)
        spacing: 4
        CorvanaSymbol {
            id: glyph
            name: button.symbol
            pointSize: 10
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        CorvanaText {
            objectName: "sideButtonTitle"
            text: button.title
            style: "sectionLabel"
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.min(implicitWidth, button.width - 12 - glyph.width)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }
    CorvanaToolTip { text: button.help; shown: mouse.containsMouse }
}
