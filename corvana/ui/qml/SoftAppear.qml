import QtQuick
import Corvana.UI

// Fades and grows its content in once, `delay` seconds after it comes on screen.
Item {
    id: root
    property real delay: 0
    property int anchorPoint: Item.Center
    property bool shown: false
    default property alias content: holder.data

    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var animation: reduceMotion ? SoftGlass.easeInOut(0.15)
                                     : SoftGlass.motion("appear", false)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    transformOrigin: anchorPoint
    opacity: shown ? 1 : 0
    scale: shown ? 1 : SoftGlass.appearScale(reduceMotion)

    Behavior on opacity {
        NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
    }
    Behavior on scale {
        NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
    }

    Timer {
        id: start
        interval: Math.max(0, root.delay * 1000)
        onTriggered: root.shown = true
    }
    Component.onCompleted: {
        if (!shown)
            start.start()
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
