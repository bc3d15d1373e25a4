import QtQuick
import Orbly.Shell

// A small spinning arc: work whose progress is not known yet. It turns in twelve steps a
// turn (0.9 s) on a timer, not with an animation: an animation asks for a frame at every refresh,
// and on a software GL each frame redraws the whole panel on every core while the job it
// waits for (often an ffmpeg export) wants those cores.
Item {
    id: root
    implicitWidth: 16
    implicitHeight: 16
    property int step: 0

    Canvas {
        id: arc
        anchors.fill: parent
        rotation: root.step * 30
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.lineWidth = 2
            context.strokeStyle = "white"
            context.beginPath()
            context.arc(width / 2, height / 2, Math.min(width, height) / 2 - 1.5, 0, Math.PI * 1.5)
            context.stroke()
        }
    }
    Timer {
        // The indeterminate bar steps on the same beat, so both land in one frame.
        interval: 75
        repeat: true
        running: root.visible && !NotchLook.hasSnapshotDate
        onTriggered: root.step = (root.step + 1) % 12
    }
}
