import QtQuick
import Corvana.UI
import Orbly.Activities

// A small button of a peek: a symbol, an optional title, a faint rounded background that
// brightens under the pointer; `label` is its tooltip and spoken name.
Item {
    id: root
    property string symbol: ""
    property string label: ""
    property string title: ""
    signal clicked()

    readonly property bool hovering: mouse.containsMouse
    implicitWidth: Math.max(24, content.implicitWidth + (title !== "" ? 16 : 0))
    implicitHeight: Math.max(20, content.implicitHeight)
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (root.enabled) root.clicked()

    Rectangle {
        objectName: "peekButtonBackground"
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, root.hovering ? 0.2 : 0.11)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        CorvanaSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            pointSize: 10
            color: ActivityPalette.white
        }
        Text {
            visible: root.title !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            font: CorvanaType.font("sectionLabel")
            color: ActivityPalette.white
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    CorvanaToolTip { text: root.label; shown: root.hovering && root.label !== ""; delay: 0 }
}
