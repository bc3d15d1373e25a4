import QtQuick
import Corvana.UI

// Inserts and removes its content with the soft-glass transition: in from 0.96 with a
// fade, out to 0.97 with a fade (fade only with reduce motion), played with the
// animation of the change that caused it.
Item {
    id: root
    property bool shown: true
    property bool reduceMotion: false
    // {duration, easing} of the change.
    property var animation: SoftGlass.motion("appear", false)
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    visible: shown || fade.running || grow.running
    opacity: shown ? 1 : 0
    scale: shown || reduceMotion ? 1 : SoftGlass.motionTokens.dismissScale

    onShownChanged: {
        if (shown && !reduceMotion) {
            grow.from = SoftGlass.appearScale(false)
            grow.to = 1
            grow.restart()
        }
    }

    Behavior on opacity {
        NumberAnimation { id: fade; duration: root.animation.duration; easing: root.animation.easing }
    }
    Behavior on scale {
        enabled: !root.shown
        NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
    }
    NumberAnimation {
        id: grow
        target: root
        property: "scale"
        duration: root.animation.duration
        easing: root.animation.easing
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
