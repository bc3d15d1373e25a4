import QtQuick
import Corvana.UI

// An icon button of the panel's header: the symbol at 11 pt in a 22 × 20 frame, white
// when highlighted and dim otherwise; its text is the accessibility label and, unless
// a help text is given, the tooltip.
Item {
    id: button
    property string symbol: ""
    property string text: ""
    property string helpText: text
    property bool highlighted: false
    property color dim: "white"
    // A right click asks for the context menu instead of clicking.
    property bool hasContextMenu: false
    signal clicked()
    signal contextMenuRequested(point globalPosition)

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
        acceptedButtons: button.hasContextMenu ? (Qt.LeftButton | Qt.RightButton) : Qt.LeftButton
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                button.contextMenuRequested(mouse.mapToGlobal(event.x, event.y))
            else
                button.clicked()
        }
    }
    CorvanaToolTip { text: parent.helpText; shown: mouse.containsMouse; delay: 800 }
}
