import QtQuick
import Corvana.UI
import Orbly.Shell

// Fades a row or card in after a delay that grows with its position, dropping 5 points
// into place unless motion is reduced. A view drawn for a snapshot shows at once.
Item {
    id: stagger

    property int index: 0
    readonly property bool hasSnapshotDate: NotchLook.hasSnapshotDate
    property bool shown: false
    default property alias content: holder.data
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool isVisible: NotchLook.staggerVisible(shown, hasSnapshotDate)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        width: stagger.width
        height: stagger.height
        opacity: stagger.isVisible ? 1 : 0
        y: NotchLook.staggerOffset(stagger.isVisible, stagger.reduceMotion)
        Behavior on opacity {
            enabled: !stagger.hasSnapshotDate
            NumberAnimation {
                duration: NotchLook.staggerDuration(stagger.reduceMotion)
                easing.type: Easing.BezierSpline
                easing.bezierCurve: NotchLook.easeOut
            }
        }
        Behavior on y {
            enabled: !stagger.hasSnapshotDate
            NumberAnimation {
                duration: NotchLook.staggerDuration(stagger.reduceMotion)
                easing.type: Easing.BezierSpline
                easing.bezierCurve: NotchLook.easeOut
            }
        }
    }

    Timer {
        interval: NotchLook.staggerDelay(stagger.index, stagger.reduceMotion)
        running: !stagger.shown
        onTriggered: stagger.shown = true
    }
}
