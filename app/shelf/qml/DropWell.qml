import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf
import Orbly.App

// One drop well: a target's symbol (and title in the grid) on a glass well that brightens,
// outlines and grows a little while files are dragged over it. Dropped files go to the
// target's operation; they do not become pebbles.
Item {
    id: well
    objectName: "well_" + target.id
    property var target: ({})
    property QtObject tab: null
    property bool compact: false
    property bool targeted: false
    readonly property bool contrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property var look: ShelfLook.wellLook(targeted, compact, contrast, Corvana.reduceMotion)

    scale: look.scale
    Behavior on scale {
        enabled: !NotchLook.hasSnapshotDate
        NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
    }
    Accessible.role: Accessible.Button
    Accessible.name: target.title
    Accessible.description: CorvanaKit.localized("Drop files here")

    onTargetedChanged: if (tab) tab.setWellTargeted(target.id, targeted)
    // A well that leaves while targeted leaves no zone behind.
    Component.onDestruction: if (targeted && tab) tab.setWellTargeted(target.id, false)

    GlassWell {
        anchors.fill: parent
        cornerRadius: well.look.cornerRadius
        highlighted: well.targeted
    }
    CorvanaSymbol {
        objectName: "wellSymbol"
        visible: well.compact
        anchors.centerIn: parent
        name: well.target.symbol
        pointSize: 12
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, well.look.contentOpacity)
    }
    Column {
        visible: !well.compact
        anchors.centerIn: parent
        width: parent.width
        spacing: 5
        CorvanaSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            height: 18
            name: well.target.symbol
            pointSize: 15
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, well.look.contentOpacity)
        }
        ShelfLabel {
            objectName: "wellTitle"
            x: 6
            width: parent.width - 12
            horizontalAlignment: Text.AlignHCenter
            style: "caption"
            oneLineElide: Text.ElideMiddle
            color: Qt.rgba(1, 1, 1, well.look.contentOpacity)
            text: well.target.title
        }
    }
    Rectangle {
        objectName: "wellOutline"
        anchors.fill: parent
        radius: well.look.cornerRadius
        color: "transparent"
        border.width: well.look.lineWidth
        border.color: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, well.look.outlineOpacity)
    }
    HoverHandler { id: hover }
    CorvanaToolTip { text: well.target.title; shown: hover.hovered }

    DropArea {
        objectName: "wellDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            well.targeted = true
            drag.accept(Qt.CopyAction)
        }
        onExited: well.targeted = false
        onDropped: drop => {
            const urls = drop.urls
            well.targeted = false
            // A drop that brought no file tells the source nothing was done.
            if (well.tab && well.tab.dropOnWell(well.target.id, urls, well)) {
                drop.accept(Qt.CopyAction)
            } else {
                drop.action = Qt.IgnoreAction
                drop.accepted = false
            }
        }
    }
}
