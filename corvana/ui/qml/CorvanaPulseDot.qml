import QtQuick
import Corvana.UI

// A status dot with a ring that grows to twice its size and fades, every 1.4 s.
Item {
    id: root
    property color color: Corvana.accentDark
    property real size: 8
    property bool on: false
    readonly property bool reduceMotion: Corvana.reduceMotion

    implicitWidth: 2 * size
    implicitHeight: 2 * size
    Accessible.ignored: true

    Rectangle {
        id: ring
        objectName: "pulseRing"
        anchors.centerIn: parent
        width: 2 * root.size
        height: 2 * root.size
        radius: root.size
        color: root.color
        opacity: 0.35 * (root.on ? ringProgress.opacity : 0.9)
        scale: root.on ? ringProgress.scale : 0.5
    }
    Rectangle {
        objectName: "pulseDot"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.color
    }
    // Each cycle restarts from the small, visible state: ease-out over 1.4 s.
    QtObject {
        id: ringProgress
        property real t: 0
        readonly property real scale: 0.5 + 0.5 * t
        readonly property real opacity: 0.9 * (1 - t)
    }
    NumberAnimation {
        id: pulse
        target: ringProgress
        property: "t"
        from: 0
        to: 1
        duration: 1400
        easing.type: Easing.OutQuad
        loops: Animation.Infinite
    }
    Component.onCompleted: {
        if (!reduceMotion) {
            on = true
            pulse.start()
        }
    }
}
