import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Home

// One line that scrolls sideways when it overflows: it rests for the hold, slides until
// its copy stands where it began and starts again. Still (cut in the middle) when it fits
// or motion is reduced. The text is plain text.
Item {
    id: marquee
    property string text: ""
    property font font
    property real gap: 28
    property real speed: 28
    property string accessibleLabel: ""
    property alias model: marqueeModel

    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleLabel

    TextMetrics { id: metrics; font: marquee.font; text: marquee.text }
    MarqueeModel {
        id: marqueeModel
        text: marquee.text
        textWidth: metrics.advanceWidth
        availableWidth: marquee.width
        reduceMotion: Corvana.reduceMotion
        gap: marquee.gap
        speed: marquee.speed
    }

    Text {
        objectName: "marqueeStill"
        visible: !marqueeModel.scrolls
        width: marquee.width
        anchors.verticalCenter: parent.verticalCenter
        text: marquee.text
        textFormat: Text.PlainText
        font: marquee.font
        color: "white"
        maximumLineCount: 1
        elide: Text.ElideMiddle
        Accessible.ignored: true
    }

    Row {
        id: scroller
        objectName: "marqueeScroller"
        visible: marqueeModel.scrolls
        anchors.verticalCenter: parent.verticalCenter
        spacing: marquee.gap
        onVisibleChanged: marqueeModel.setOnScreen(visible)
        Component.onCompleted: marqueeModel.setOnScreen(visible)
        Component.onDestruction: marqueeModel.setOnScreen(false)
        Repeater {
            model: 2
            Text {
                text: marquee.text
                textFormat: Text.PlainText
                font: marquee.font
                color: "white"
                Accessible.ignored: true
            }
        }
    }

    SequentialAnimation {
        id: cycle
        // A snapshot draws the line at rest.
        running: marqueeModel.scrolling && marqueeModel.scrolls && !NotchLook.hasSnapshotDate
        loops: Animation.Infinite
        PropertyAction { target: scroller; property: "x"; value: 0 }
        PauseAnimation { duration: marqueeModel.holdMilliseconds }
        NumberAnimation {
            target: scroller
            property: "x"
            from: 0
            to: -marqueeModel.distance
            duration: marqueeModel.cycleMilliseconds
            easing.type: Easing.Linear
        }
        onRunningChanged: if (!running) settle.start()
    }
    NumberAnimation {
        id: settle
        target: scroller
        property: "x"
        to: 0
        duration: 100
        easing.type: Easing.OutQuad
    }
}
