import QtQuick
import Orbly.Shell
import Orbly.Shelf

// A thin accent bar: filled to `value` (0…1), or a sliding segment while indeterminate.
Item {
    id: root
    property real value: 0
    property bool indeterminate: false
    property real sweep: 0

    implicitHeight: 4
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.2)
    }
    Rectangle {
        objectName: "barFill"
        visible: !root.indeterminate
        width: root.width * Math.max(0, Math.min(1, root.value))
        height: root.height
        radius: height / 2
        color: NotchLook.accent
    }
    Rectangle {
        objectName: "barSweep"
        visible: root.indeterminate
        width: root.width * 0.3
        height: root.height
        radius: height / 2
        x: -width + (root.width + width) * root.sweep
        color: NotchLook.accent
    }
    // Steps on a 75 ms timer (16 a sweep of 1.2 s) as the spinner does, for the same reason:
    // an animation would redraw the panel at every refresh while the job wants the cores.
    Timer {
        interval: 75
        repeat: true
        running: root.indeterminate && root.visible && !NotchLook.hasSnapshotDate
        onTriggered: root.sweep = root.sweep >= 1 ? 0 : Math.min(1, root.sweep + 1 / 16)
        onRunningChanged: if (!running) root.sweep = 0
    }
}
