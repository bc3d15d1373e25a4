import QtQuick
import Orbly.Shell

// The recording dot: filled while the key is held, a ring when hands-free; dimmed while
// the run finishes, when it breathes between 0.85 and 0.3 unless told not to.
Item {
    id: root
    objectName: "dictationRecordingDot"
    property bool latched: false
    property bool pulsing: false
    property bool dimmed: false
    readonly property bool breathing: pulse.running
    // What the eye sees: the dim level times the breath.
    readonly property real shownOpacity: opacity * breath.opacity

    width: 6
    height: 6
    opacity: root.dimmed ? 0.85 : 1
    Accessible.ignored: true

    Rectangle {
        id: breath
        objectName: "dotShape"
        anchors.fill: parent
        radius: width / 2
        color: root.latched ? "transparent" : NotchLook.accent
        border.color: NotchLook.accent
        border.width: root.latched ? 1.5 : 0

        SequentialAnimation on opacity {
            id: pulse
            running: root.pulsing
            loops: Animation.Infinite
            // 0.3 of the whole at the low point: 0.85 × 0.3529.
            NumberAnimation { to: 0.3 / 0.85; duration: 550; easing.type: Easing.InOutQuad }
            NumberAnimation { to: 1; duration: 550; easing.type: Easing.InOutQuad }
            onRunningChanged: if (!running) breath.opacity = 1
        }
    }
}
