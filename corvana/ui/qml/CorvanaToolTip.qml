import QtQuick
import QtQuick.Window
import Corvana.UI

// The app's one tooltip. Its text is plain text: a tooltip often carries outside text in
// full (a command, a file name, a title), and markup there would hide part of it. It opens
// in a tooltip window of its own, so a shaped or clipped owner (the notch) never cuts it.
// Declare it inside the item it describes (its `owner`) and bind `shown` to that item's
// hover. It opens only while the pointer is really on the owner, and closes when it no
// longer is: a hover stays on while its item moves away under a still pointer (a panel
// that grows under it). It takes no room: positioners and layouts skip an invisible child.
Item {
    id: tip

    property string text: ""
    property int delay: 800
    property bool shown: false
    property Item owner: parent
    // Pointer rest before it opens, on the owner; set by the timer, cleared when the
    // pointer leaves.
    property bool rested: false
    // The hover said the pointer was on the owner and it was not: looked at again at
    // a calm pace until the hover ends or the pointer comes back.
    property bool strayed: false
    readonly property bool ownerOnScreen: owner !== null && owner.visible
                                          && owner.Window.window !== null && owner.Window.window.visible
    readonly property bool open: shown && text !== "" && ownerOnScreen && rested
    readonly property Window popup: loader.item
    readonly property Text label: loader.item ? loader.item.label : null

    visible: false
    width: 0
    height: 0

    onShownChanged: if (!shown) { rested = false; strayed = false }

    // A Timer of 0 ms never fires: 1 ms is the next turn of the event loop.
    Timer {
        interval: Math.max(tip.delay, tip.strayed ? 250 : 1)
        running: tip.shown && tip.text !== "" && tip.ownerOnScreen && !tip.rested
        repeat: true
        onTriggered: {
            if (CorvanaPointer.isOver(tip.owner))
                tip.rested = true
            else
                tip.strayed = true
        }
    }
    // While open: the owner may move away from a pointer that stays where it was.
    Timer {
        interval: 250
        running: tip.open
        repeat: true
        onTriggered: {
            if (!CorvanaPointer.isOver(tip.owner)) {
                tip.rested = false
                tip.strayed = true
            }
        }
    }

    Loader {
        id: loader
        active: tip.open
        sourceComponent: Window {
            id: popupWindow
            objectName: "toolTipWindow"
            readonly property alias label: label
            readonly property int gap: 4
            flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
            transientParent: tip.owner ? tip.owner.Window.window : null
            color: "#262626"
            width: Math.ceil(label.width) + 2 * 8
            height: Math.ceil(label.height) + 2 * 5

            // Below the owner, kept on its screen; above it when there is no room below.
            function place() {
                const screen = tip.owner.Screen
                const below = tip.owner.mapToGlobal(0, tip.owner.height + gap)
                const above = tip.owner.mapToGlobal(0, -gap - height)
                let left = below.x
                let top = below.y
                if (screen.width > 0 && screen.height > 0) {
                    left = Math.max(screen.virtualX, Math.min(left, screen.virtualX + screen.width - width))
                    if (top + height > screen.virtualY + screen.height && above.y >= screen.virtualY)
                        top = above.y
                }
                x = Math.round(left)
                y = Math.round(top)
            }

            Component.onCompleted: {
                place()
                visible = true
            }

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.18)
            }
            Text {
                id: label
                objectName: "toolTipLabel"
                x: 8
                y: 5
                width: Math.min(implicitWidth, 420)
                text: tip.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#f2f2f2"
                font: CorvanaType.font("footnote")
            }
        }
    }
}
