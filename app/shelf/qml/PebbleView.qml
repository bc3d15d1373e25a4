import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf

// One parked file: its picture and name, the hover and selection looks, the focus mark, a
// small tilt towards the pointer, the remove badge while hovered and the job overlay. It
// draws only: the pointer item over it handles every gesture. Its decisions come from the
// tab's model (`tab`) and ShelfLook.
PebbleAccessible {
    id: pebble
    objectName: "pebble_" + name
    hasDefaultAction: true
    selectable: true

    property QtObject tab: null
    property var itemID
    property string path: ""
    property bool focused: false
    property bool acceptsDrops: true
    property bool allowsRemove: true
    property real thumb: 52
    property real padding: 5
    property real labelWidth: 70
    // The drop of a new pebble: 0 above its slot, 1 at rest (the strip's transition moves it).
    property real dropProgress: 1

    property bool hovering: false
    property real tiltX: 0
    property real tiltY: 0
    property bool settling: true
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property QtObject job: tab ? (tab.jobsRevision, tab.job(itemID)) : null
    readonly property string helpText: tab ? (tab.jobsRevision, tab.count, tab.helpText(itemID)) : ""
    readonly property var tiltSpring: settling ? NotchLook.spring(0.45, 1.0) : NotchLook.spring(0.3, 0.9)

    width: Math.max(thumb, labelWidth) + 2 * padding
    height: padding + thumb + 4 + nameLabel.implicitHeight + padding

    // One element with the pebble's actions (the interface comes from C++).
    Accessible.role: Accessible.Button
    Accessible.name: name
    description: tab ? (tab.jobsRevision, tab.accessibilityValue(itemID)) : ""
    actionNames: [CorvanaKit.localized("Open"), CorvanaKit.localized("Preview"),
                  CorvanaKit.localized("Remove from Shelf")]
    onPressed: if (tab) tab.activate(itemID)
    onActionRequested: action => {
        if (!tab)
            return
        if (action === actionNames[0])
            tab.openItem(itemID)
        else if (action === actionNames[1])
            tab.preview(itemID)
        else if (action === actionNames[2])
            tab.removeItem(itemID)
    }

    Behavior on tiltX {
        enabled: !NotchLook.hasSnapshotDate
        SpringAnimation { spring: pebble.tiltSpring.spring; damping: pebble.tiltSpring.damping; mass: pebble.tiltSpring.mass }
    }
    Behavior on tiltY {
        enabled: !NotchLook.hasSnapshotDate
        SpringAnimation { spring: pebble.tiltSpring.spring; damping: pebble.tiltSpring.damping; mass: pebble.tiltSpring.mass }
    }

    Item {
        id: dropped
        anchors.fill: parent
        opacity: ShelfLook.dropOpacity(pebble.dropProgress)
        transform: Matrix4x4 { matrix: ShelfLook.dropMatrix(pebble.dropProgress, dropped.width, dropped.height) }

        Item {
            id: body
            objectName: "pebbleBody"
            anchors.fill: parent
            transform: Matrix4x4 { matrix: ShelfLook.tiltMatrix(pebble.tiltX, pebble.tiltY, body.width, body.height) }

            Rectangle {
                objectName: "pebbleBackground"
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(1, 1, 1, ShelfLook.pebbleBackground(pebble.selected, pebble.hovering))
                Behavior on color {
                    enabled: !NotchLook.hasSnapshotDate
                    ColorAnimation { duration: 120; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                objectName: "pebbleRing"
                visible: pebble.selected
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, 0.75)
            }
            Item {
                id: thumbGroup
                x: (parent.width - pebble.thumb) / 2
                y: pebble.padding
                width: pebble.thumb
                height: pebble.thumb
                // The picture's shadow: black at 0.6, 3 points down.
                Rectangle {
                    x: 1
                    y: 3
                    width: parent.width - 2
                    height: parent.height - 2
                    radius: 6
                    color: Qt.rgba(0, 0, 0, 0.35)
                }
                PebbleThumbnail {
                    objectName: "pebbleThumbnail"
                    anchors.fill: parent
                    path: pebble.path
                }
                PebbleJobOverlay {
                    anchors.centerIn: parent
                    visible: pebble.job !== null
                    job: pebble.job
                    size: pebble.thumb
                }
            }
            CorvanaText {
                id: nameLabel
                objectName: "pebbleName"
                x: (parent.width - width) / 2
                y: pebble.padding + pebble.thumb + 4
                width: pebble.labelWidth
                horizontalAlignment: Text.AlignHCenter
                style: "caption"
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: pebble.selected ? "white" : Qt.rgba(1, 1, 1, ShelfLook.secondaryOpacity(pebble.contrast))
                text: pebble.name
            }
            Rectangle {
                objectName: "pebbleFocusMark"
                visible: pebble.focused
                width: 14
                height: 2
                radius: 1
                x: (parent.width - width) / 2
                y: parent.height - height + 2
                color: NotchLook.accent
            }
        }

        PebbleMouseArea {
            objectName: "pebbleMouseArea"
            anchors.fill: parent
            itemID: pebble.itemID
            interaction: pebble.tab ? pebble.tab.interaction : null
            thumb: pebble.thumb
            padding: pebble.padding
            labelWidth: pebble.labelWidth
            acceptsDrops: pebble.acceptsDrops
            allowsRemove: pebble.allowsRemove
            onHoverChanged: hovering => pebble.hovering = hovering
            onTilt: (x, y) => {
                if (pebble.reduceMotion)
                    return
                pebble.settling = x === 0 && y === 0
                pebble.tiltX = x
                pebble.tiltY = y
            }
            CorvanaToolTip { text: pebble.helpText; shown: pebble.hovering }
        }

        // Over the thumbnail's top-right corner, where the pointer item takes the click.
        Item {
            objectName: "pebbleBadge"
            visible: opacity > 0
            opacity: ShelfLook.showsRemoveBadge(pebble.hovering, pebble.allowsRemove) ? 1 : 0
            enabled: false
            width: 20
            height: 20
            x: thumbGroup.x + pebble.thumb - 12
            y: thumbGroup.y - 8
            Behavior on opacity {
                enabled: !NotchLook.hasSnapshotDate
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
            Rectangle {
                anchors.centerIn: parent
                width: 15
                height: 15
                radius: width / 2
                color: Qt.rgba(0, 0, 0, 0.75)
            }
            CorvanaSymbol {
                anchors.centerIn: parent
                name: "xmark"
                pointSize: 7
                color: "white"
            }
        }
    }
}
