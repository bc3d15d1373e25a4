import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// A button of the confirm card: a white capsule, brighter under the pointer, a little
// smaller while pressed. The capsule is the hit area.
T.AbstractButton {
    id: control
    property bool primary: false
    property bool reduceMotion: false
    readonly property bool hovering: hovered
    readonly property real fillOpacity: primary ? (hovering ? 1.0 : 0.92) : (hovering ? 0.18 : 0.11)

    hoverEnabled: true
    // The capsule itself is the hit area, its rounded ends included.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = control.height / 2
            const cx = Math.max(r, Math.min(control.width - r, point.x))
            const dx = point.x - cx
            const dy = point.y - r
            return point.x >= 0 && point.x <= control.width && dx * dx + dy * dy <= r * r
        }
    }
    implicitWidth: label.implicitWidth + 2 * 14
    implicitHeight: 24
    scale: pressed ? 0.97 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text

    Behavior on scale {
        NumberAnimation {
            duration: 120
            easing: SoftGlass.easeOut(0.12).easing
        }
    }

    background: Rectangle {
        objectName: "capsuleFill"
        radius: height / 2
        color: Qt.rgba(1, 1, 1, control.fillOpacity)
    }
    contentItem: Text {
        id: label
        objectName: "capsuleLabel"
        text: control.text
        textFormat: Text.PlainText
        font: CorvanaType.font("sectionLabel")
        color: control.primary ? "black" : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
