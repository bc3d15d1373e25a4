import QtQuick
import Orbly.Shell

// Where one presentation's view sits on the notch surface, with its fade in and out.
// The view (another area's) loads from `view`; it gets the notch's size and the room
// beside it when it has those properties. A hidden slot releases its view `keepFor` ms
// after it went out of sight (at once for 0), so a quick return finds the view still made.
Item {
    id: slot

    property bool shown: false
    property url view
    property int keepFor: 0
    property int inDuration: 200
    property int inDelay: 0
    property int outDuration: 200
    property int outDelay: 0
    property bool outEaseIn: false
    property QtObject viewModel
    property QtObject overlay: null
    property QtObject actions: null
    property QtObject cardModel: null
    property QtObject panelModels: null
    property real notchWidth: 0
    property real notchHeight: 0
    property real leftSpace: 0
    property real rightSpace: 0

    visible: opacity > 0
    opacity: shown ? 1 : 0

    Behavior on opacity {
        SequentialAnimation {
            PauseAnimation { duration: slot.shown ? slot.inDelay : slot.outDelay }
            NumberAnimation {
                duration: slot.shown ? slot.inDuration : slot.outDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: !slot.shown && slot.outEaseIn ? NotchLook.easeIn : NotchLook.easeOut
            }
        }
    }

    // Set while the view is on screen and until its keep runs out.
    property bool holding: false
    onVisibleChanged: {
        if (visible) {
            release.stop()
            holding = keepFor > 0
        } else if (holding) {
            release.restart()
        }
    }
    Component.onCompleted: holding = visible && keepFor > 0
    function releaseView() {
        release.stop()
        holding = false
        // The window hands what the view held back to the system.
        const window = slot.Window.window
        if (window && typeof window.viewReleased === "function")
            window.viewReleased()
    }
    Timer {
        id: release
        objectName: "viewRelease"
        interval: slot.keepFor
        onTriggered: slot.releaseView()
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: (slot.visible || slot.holding) && slot.view.toString() !== ""
        source: slot.view
    }
    Binding { target: loader.item; property: "viewModel"; value: slot.viewModel; when: loader.item !== null && loader.item.hasOwnProperty("viewModel") }
    Binding { target: loader.item; property: "overlay"; value: slot.overlay; when: loader.item !== null && loader.item.hasOwnProperty("overlay") }
    Binding { target: loader.item; property: "actions"; value: slot.actions; when: loader.item !== null && loader.item.hasOwnProperty("actions") }
    Binding { target: loader.item; property: "cardModel"; value: slot.cardModel; when: loader.item !== null && loader.item.hasOwnProperty("cardModel") }
    Binding { target: loader.item; property: "panelModels"; value: slot.panelModels; when: loader.item !== null && loader.item.hasOwnProperty("panelModels") }
    Binding { target: loader.item; property: "notchWidth"; value: slot.notchWidth; when: loader.item !== null && loader.item.hasOwnProperty("notchWidth") }
    Binding { target: loader.item; property: "notchHeight"; value: slot.notchHeight; when: loader.item !== null && loader.item.hasOwnProperty("notchHeight") }
    Binding { target: loader.item; property: "leftSpace"; value: slot.leftSpace; when: loader.item !== null && loader.item.hasOwnProperty("leftSpace") }
    Binding { target: loader.item; property: "rightSpace"; value: slot.rightSpace; when: loader.item !== null && loader.item.hasOwnProperty("rightSpace") }
}
