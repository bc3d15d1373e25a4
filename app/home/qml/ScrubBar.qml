import QtQuick
import Corvana.UI
import Orbly.Shell

// The playhead as a thin tinted bar with the elapsed and remaining time; a drag anywhere
// on the bar picks a new position, sent on release. Without a duration: a faint track.
Item {
    id: scrub
    property QtObject bar
    property color tint: "white"
    property real secondaryOpacity: 0.32
    readonly property bool hasDuration: bar !== null && bar.hasDuration
    readonly property bool dragging: bar !== null && bar.dragging

    implicitHeight: hasDuration ? content.implicitHeight : 17

    Rectangle {
        objectName: "scrubPlaceholder"
        visible: !scrub.hasDuration
        y: 7
        width: parent.width
        height: 3
        radius: 1.5
        color: Qt.rgba(1, 1, 1, 0.12)
    }

    Column {
        id: content
        visible: scrub.hasDuration
        width: parent.width
        spacing: 2

        Accessible.role: Accessible.Slider
        Accessible.name: qsTr("Playback position")
        Accessible.description: scrub.bar ? scrub.bar.accessibleValue : ""
        Accessible.onIncreaseAction: scrub.bar.increment()
        Accessible.onDecreaseAction: scrub.bar.decrement()

        Item {
            id: strip
            objectName: "scrubStrip"
            width: parent.width
            height: 10
            readonly property real lineHeight: scrub.dragging ? 5 : 3
            readonly property real shown: scrub.bar ? scrub.bar.fraction : 0
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: strip.lineHeight
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.14)
                Behavior on height { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
            Rectangle {
                objectName: "scrubPlayed"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(3, strip.width * strip.shown)
                height: strip.lineHeight
                radius: height / 2
                color: scrub.tint
                Behavior on height { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
            Rectangle {
                objectName: "scrubKnob"
                property real size: scrub.dragging ? 9 : 0
                x: strip.width * strip.shown - 4.5 + (9 - size) / 2
                anchors.verticalCenter: parent.verticalCenter
                width: size; height: size
                radius: size / 2
                color: "white"
                Behavior on size { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
            }
            MouseArea {
                objectName: "scrubArea"
                anchors.fill: parent
                enabled: scrub.hasDuration
                preventStealing: true
                onPressed: (mouse) => scrub.bar.dragTo(mouse.x, strip.width)
                onPositionChanged: (mouse) => { if (pressed) scrub.bar.dragTo(mouse.x, strip.width) }
                onReleased: (mouse) => scrub.bar.release(mouse.x, strip.width)
                onCanceled: scrub.bar.cancelDrag()
            }
        }

        Item {
            width: parent.width
            height: elapsed.implicitHeight
            CorvanaText {
                id: elapsed
                objectName: "scrubElapsed"
                style: "footnote"
                tabularDigits: true
                color: Qt.rgba(1, 1, 1, scrub.secondaryOpacity)
                text: scrub.bar ? scrub.bar.elapsedText : ""
            }
            CorvanaText {
                objectName: "scrubRemaining"
                anchors.right: parent.right
                style: "footnote"
                tabularDigits: true
                color: Qt.rgba(1, 1, 1, scrub.secondaryOpacity)
                text: "\u2212" + (scrub.bar ? scrub.bar.remainingText : "")
            }
        }
    }
}
