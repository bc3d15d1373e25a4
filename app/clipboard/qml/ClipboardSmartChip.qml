import QtQuick
import Corvana.UI

// One smart action as a small capsule: the short title on its face, the full title as
// tooltip and spoken name. The owner says what a click does.
Item {
    id: root
    property string shortTitle: ""
    property string title: ""
    signal perform()

    readonly property bool hovering: mouse.containsMouse
    implicitWidth: face.implicitWidth + 14
    implicitHeight: 18

    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Accessible.onPressAction: root.perform()

    Rectangle {
        objectName: "chipCapsule"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.75)
        border.color: Qt.rgba(1, 1, 1, root.hovering ? 0.45 : 0.22)
        border.width: 0.5
    }
    Text {
        id: face
        objectName: "chipFace"
        anchors.centerIn: parent
        text: root.shortTitle
        textFormat: Text.PlainText
        font: CorvanaType.font("caption")
        color: "white"
        maximumLineCount: 1
        Component.onCompleted: font.weight = Font.DemiBold
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.perform()
    }
    CorvanaToolTip { text: root.title; shown: root.hovering && root.title !== ""; delay: 0 }
}
