import QtQuick
import Corvana.UI
import Orbly.Shell

// A quick control of the ear peek: the symbol in a 22 × 20 frame, dimmed while pressed,
// a faint rounded fill while the pointer is over it.
Item {
    id: button
    property string symbol: ""
    property real pointSize: 10
    property string text: ""
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    signal clicked()

    width: 22
    height: 20
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.1)
        opacity: mouse.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
    CorvanaSymbol {
        objectName: "controlSymbol"
        anchors.centerIn: parent
        name: button.symbol
        pointSize: button.pointSize
        font.weight: Font.DemiBold
        color: "white"
        opacity: mouse.pressed ? (button.highContrast ? 0.8 : 0.56) : 1
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    CorvanaToolTip { text: parent.text; shown: mouse.containsMouse; delay: 800 }
}
