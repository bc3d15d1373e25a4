import QtQuick
import Corvana.UI

// A staggered fade-in: content slides up 10 points while it appears, index × 0.04 s
// after it comes on screen (capped at index 12).
Item {
    id: root
    property int index: 0
    property bool shown: false
    default property alias content: holder.data
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var animation: CorvanaKit.motion("gentle")

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    opacity: shown || reduceMotion ? 1 : 0

    Behavior on opacity {
        NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
    }
    Item {
        id: holder
        width: root.width
        height: root.height
        y: root.shown || root.reduceMotion ? 0 : 10
        Behavior on y {
            NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
        }
    }
    Timer {
        id: start
        interval: Math.max(0, CorvanaKit.appearDelay(root.index) * 1000)
        onTriggered: root.shown = true
    }
    Component.onCompleted: {
        if (!shown)
            start.start()
    }
}
