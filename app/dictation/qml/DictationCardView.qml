import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The dictation card inside its panel: a rounded dark card 24 points inside the panel's
// transparent margin, showing the live text or a link's question. It fades (and, without
// Reduce Motion, scales from under the notch) with the card's `visible`; a snapshot date
// draws it fully shown and still. The panel is cut to `surface` without a compositor.
Item {
    id: root
    objectName: "dictationCardView"

    property QtObject card: null
    property QtObject live: null
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    readonly property bool increaseContrast: NotchLook.increaseContrast
    readonly property bool cardVisible: root.card !== null && root.card.visible
    readonly property bool shown: cardVisible || snapshot
    readonly property Item surface: cardSurface
    // The curve of the next appear or disappear.
    readonly property var appearAnimation: root.snapshot ? SoftGlass.easeOut(0)
                                           : root.reduceMotion ? SoftGlass.easeInOut(0.15)
                                           : root.cardVisible ? SoftGlass.spring(0.4, 0.86)
                                           : SoftGlass.easeOut(0.2)

    Corvana.dark: true

    Item {
        id: cardItem
        objectName: "dictationCard"
        anchors.fill: parent
        anchors.margins: 24
        opacity: root.shown ? 1 : 0
        scale: root.shown || root.reduceMotion ? 1 : 0.96
        transformOrigin: Item.Top

        Behavior on opacity {
            enabled: !root.snapshot
            NumberAnimation { duration: root.appearAnimation.duration; easing: root.appearAnimation.easing }
        }
        Behavior on scale {
            enabled: !root.snapshot
            NumberAnimation { duration: root.appearAnimation.duration; easing: root.appearAnimation.easing }
        }

        Rectangle {
            id: cardSurface
            objectName: "dictationCardSurface"
            anchors.fill: parent
            radius: 18
            color: NotchLook.black
            border.color: Qt.rgba(1, 1, 1, root.increaseContrast ? 0.3 : 0.09)
            border.width: root.increaseContrast ? 1 : 0.5
        }

        Loader {
            id: body
            objectName: "dictationCardBody"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            sourceComponent: root.card !== null && root.card.confirming ? confirmBody : liveBody
        }
    }

    Component {
        id: liveBody
        DictationLiveTextBody {
            width: body.width
            height: body.height
            live: root.live
            increaseContrast: root.increaseContrast
        }
    }
    Component {
        id: confirmBody
        DictationConfirmBody {
            width: body.width
            height: body.height
            hasAppName: root.card !== null && root.card.hasAppName
            appName: root.card !== null ? root.card.appName : ""
            increaseContrast: root.increaseContrast
            reduceMotion: root.reduceMotion
            // Read from the card when pressed: the callbacks set last are the ones called.
            onStart: if (root.card) root.card.start()
            onCancel: if (root.card) root.card.cancel()
        }
    }
}
