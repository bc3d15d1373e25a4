import QtQuick
import Corvana.UI
import Orbly.Shell

// Tilts its content in 3D towards the pointer while the pointer hovers over it, and
// springs back when it leaves.
Item {
    id: tilt

    property real maxDegrees: 8
    default property alias content: holder.data
    readonly property bool reduceMotion: Corvana.reduceMotion
    // Each −1…1.
    property real tiltX: 0
    property real tiltY: 0
    property bool hovering: false
    readonly property var follow: NotchLook.spring(0.3, 0.9)
    readonly property var settle: NotchLook.spring(0.45, 1)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        transform: [
            Rotation {
                origin.x: holder.width / 2
                origin.y: holder.height / 2
                axis { x: 1; y: 0; z: 0 }
                angle: tilt.tiltY * tilt.maxDegrees
            },
            Rotation {
                origin.x: holder.width / 2
                origin.y: holder.height / 2
                axis { x: 0; y: 1; z: 0 }
                angle: tilt.tiltX * tilt.maxDegrees
            }
        ]
    }

    Behavior on tiltX {
        SpringAnimation {
            spring: tilt.hovering ? tilt.follow.spring : tilt.settle.spring
            damping: tilt.hovering ? tilt.follow.damping : tilt.settle.damping
            epsilon: 0.001
        }
    }
    Behavior on tiltY {
        SpringAnimation {
            spring: tilt.hovering ? tilt.follow.spring : tilt.settle.spring
            damping: tilt.hovering ? tilt.follow.damping : tilt.settle.damping
            epsilon: 0.001
        }
    }

    HoverHandler {
        onPointChanged: {
            if (!hovered || tilt.reduceMotion || tilt.width <= 0 || tilt.height <= 0)
                return
            const t = NotchLook.parallaxTilt(point.position, Qt.size(tilt.width, tilt.height))
            tilt.hovering = true
            tilt.tiltX = t.x
            tilt.tiltY = t.y
        }
        onHoveredChanged: {
            if (!hovered) {
                tilt.hovering = false
                tilt.tiltX = 0
                tilt.tiltY = 0
            }
        }
    }
}
