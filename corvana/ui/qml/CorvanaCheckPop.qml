import QtQuick
import Corvana.UI

// A check mark that pops in on every change of `trigger` and hides 1.2 s later.
Item {
    id: root
    property int trigger: 0
    property color color: Corvana.accentDark
    property bool shown: false
    readonly property bool reduceMotion: Corvana.reduceMotion
    property var animation: CorvanaKit.motion("bouncy")

    implicitWidth: mark.implicitWidth
    implicitHeight: mark.implicitHeight
    Accessible.ignored: true

    CorvanaSymbol {
        id: mark
        objectName: "checkMark"
        anchors.centerIn: parent
        name: "checkmark.circle.fill"
        pointSize: 18
        font.weight: Font.DemiBold
        color: root.color
        scale: root.shown ? 1 : 0.2
        opacity: root.shown ? 1 : 0
        Behavior on scale {
            enabled: !root.reduceMotion
            NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
        }
        Behavior on opacity {
            enabled: !root.reduceMotion
            NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
        }
    }

    // Each change schedules its own hide; a pending hide is never cancelled.
    Component {
        id: hideLater
        Timer {
            interval: 1200
            running: true
            onTriggered: {
                root.animation = CorvanaKit.motion("gentle")
                root.shown = false
                destroy()
            }
        }
    }
    onTriggerChanged: {
        animation = CorvanaKit.motion("bouncy")
        shown = true
        hideLater.createObject(root)
    }
}
