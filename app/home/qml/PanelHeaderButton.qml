import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI

// An icon button of the panel's header: the symbol at 11 pt in a 22 × 20 frame, white
// when highlighted and dim otherwise; its text is tooltip and accessibility label.
Item {
    id: button
    property string symbol: ""
    property string text: ""
    property bool highlighted: false
    property color dim: "white"
    signal clicked()

    width: 22
    height: 20
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Qt.rgba(1, 1, 1, mouse.pressed ? 0.16 : mouse.containsMouse ? 0.08 : 0)
    }
    CorvanaSymbol {
        objectName: "headerSymbol"
        anchors.centerIn: parent
        name: button.symbol
        pointSize: 11
        font.weight: Font.DemiBold
        color: button.highlighted ? "white" : button.dim
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    Controls.ToolTip.visible: mouse.containsMouse
    Controls.ToolTip.delay: 800
    Controls.ToolTip.text: text
}
