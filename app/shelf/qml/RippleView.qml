import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf

// A thin ring near the top of the jar that widens and fades each time `trigger` changes,
// so an arrival reads as a splash. Draws nothing and ignores triggers with reduce motion.
Item {
    id: root
    objectName: "rippleView"
    property int trigger: 0
    // 0 at the start of a ripple, 1 at rest.
    property real phase: 1
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var ring: ShelfLook.rippleRing(phase, width)

    onTriggerChanged: {
        if (reduceMotion)
            return
        spread.stop()
        phase = 0
        spread.start()
    }

    NumberAnimation {
        id: spread
        target: root
        property: "phase"
        from: 0
        to: 1
        duration: 700
        easing.type: Easing.BezierSpline
        easing.bezierCurve: NotchLook.easeOut
    }

    Rectangle {
        objectName: "rippleRing"
        visible: !root.reduceMotion
        width: root.ring.width
        height: root.ring.height
        x: root.width / 2 - width / 2
        y: 14 - height / 2
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, root.ring.opacity)
    }
}
