import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The live header's round icon button; its label is the tooltip and the accessible name.
T.AbstractButton {
    id: control
    property string symbol: ""
    property string label: ""
    property color tint: "white"
    readonly property real symbolOpacity: hovered ? 1 : 0.75
    readonly property real circleOpacity: hovered ? 0.12 : 0.06

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    padding: 0
    implicitWidth: 26
    implicitHeight: 26
    Accessible.role: Accessible.Button
    Accessible.name: label

    // Clicks count inside the circle only.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - control.width / 2
            const dy = point.y - control.height / 2
            return dx * dx + dy * dy <= control.width * control.width / 4
        }
    }

    background: Rectangle {
        objectName: "iconButtonCircle"
        radius: width / 2
        color: Qt.rgba(1, 1, 1, control.circleOpacity)
    }
    contentItem: CorvanaSymbol {
        objectName: "iconButtonSymbol"
        name: control.symbol
        pointSize: 12
        color: control.tint
        opacity: control.symbolOpacity
        Component.onCompleted: font.weight = Font.DemiBold
    }

    CorvanaToolTip {
        text: control.label
        shown: control.hovered
    }
}
