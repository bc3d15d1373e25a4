import QtQuick
import Orbly.Shell

// A small spinning arc: work whose progress is not known yet.
Item {
    id: root
    implicitWidth: 16
    implicitHeight: 16

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = 2
            context.strokeStyle = "white"
            context.beginPath()
            context.arc(width / 2, height / 2, Math.min(width, height) / 2 - 1.5, 0, Math.PI * 1.5)
            context.stroke()
        }
        RotationAnimation on rotation {
            running: root.visible && !NotchLook.hasSnapshotDate
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
