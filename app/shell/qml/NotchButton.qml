import QtQuick
import QtQuick.Templates as T
import Corvana.UI
import Orbly.Shell

// The notch's button style: the label over a backdrop that shows on hover and press,
// a slight shrink while pressed, dimmed when disabled. `backdrop` is "capsule", "circle"
// or "rounded".
T.AbstractButton {
    id: button

    property string backdrop: "capsule"
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property bool isPressed: NotchLook.buttonPressed(button.pressed, button.enabled)
    readonly property bool isHovering: NotchLook.buttonHovering(hover.hovered, button.enabled)

    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, backdrop === "circle" ? implicitContentHeight + topPadding + bottomPadding : 0)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 6
    hoverEnabled: false
    opacity: NotchLook.buttonOpacity(button.enabled)
    scale: NotchLook.buttonScale(isPressed, reduceMotion)

    Behavior on scale {
        NumberAnimation { duration: 80; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchLook.easeOut }
    }

    HoverHandler { id: hover }

    background: Rectangle {
        objectName: "notchButtonBackdrop"
        radius: button.backdrop === "rounded" ? 10 : Math.min(width, height) / 2
        color: Qt.rgba(1, 1, 1, NotchLook.buttonFill(button.isPressed, button.isHovering, button.highContrast))
        Behavior on color {
            ColorAnimation {
                duration: button.isPressed ? 80 : 120
                easing.type: Easing.BezierSpline
                easing.bezierCurve: NotchLook.easeOut
            }
        }
    }
}
