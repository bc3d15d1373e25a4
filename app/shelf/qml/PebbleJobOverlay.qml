import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf

// Covers a pebble's thumbnail while a job works on its file: a bar with the percentage
// once the job shows progress, a small spinner before. It takes no clicks: they reach the
// pebble's pointer item (its badge cancels the job).
Item {
    id: root
    objectName: "pebbleJobOverlay"
    property QtObject job: null
    property real size: 52
    readonly property bool showsProgress: job !== null && job.showsProgress

    width: size
    height: size
    enabled: false

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Column {
        objectName: "overlayProgress"
        visible: root.showsProgress
        anchors.centerIn: parent
        spacing: 4
        ShelfProgressBar {
            objectName: "overlayBar"
            width: ShelfLook.overlayBarWidth(root.size)
            value: ShelfLook.clampedProgress(root.job ? root.job.progress : 0)
        }
        CorvanaText {
            objectName: "overlayPercent"
            anchors.horizontalCenter: parent.horizontalCenter
            style: "footnote"
            tabularDigits: true
            color: "white"
            text: root.job ? ShelfLook.percentText(root.job.progress) : ""
        }
    }
    ShelfSpinner {
        objectName: "overlaySpinner"
        visible: !root.showsProgress
        anchors.centerIn: parent
    }
}
