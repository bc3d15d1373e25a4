import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf
import Orbly.App

// The basket's card: a header with the shelf's count and a close button, a drop zone with
// the newest pebbles (or "Drop here"), and the compact wells while files are dragged. It
// scales and fades with the card's `visible`. The panel is cut to `surface` without a
// compositor.
Item {
    id: root
    objectName: "basketView"

    property QtObject card: null
    readonly property QtObject surfaceModel: card ? card.surface : null
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property bool cardVisible: card !== null && card.visible
    readonly property bool shown: cardVisible || snapshot
    readonly property bool targeted: card !== null && card.targeted
    readonly property bool wellsShowing: card !== null && card.wellsShowing
    readonly property color secondary: Qt.rgba(1, 1, 1, ShelfLook.secondaryOpacity(contrast))
    readonly property Item surface: cardShape
    readonly property var appearAnimation: root.snapshot ? SoftGlass.easeOut(0)
                                           : root.reduceMotion ? SoftGlass.easeOut(0.12)
                                           : SoftGlass.spring(0.32, 0.78)
    // The wells last shown: kept while they fade, so the well under a drop outlives the drag.
    property var shownTargets: []
    function updateTargets() {
        if (!wellsShowing)
            return
        const targets = card.visibleTargets
        if (JSON.stringify(targets) !== JSON.stringify(shownTargets))
            shownTargets = targets
    }
    onWellsShowingChanged: updateTargets()
    Connections {
        target: root.card
        function onTargetsChanged() { root.updateTargets() }
    }

    Corvana.dark: true

    Item {
        id: cardItem
        objectName: "basketCard"
        anchors.fill: parent
        anchors.margins: 4
        opacity: root.shown ? 1 : 0
        scale: root.shown || root.reduceMotion ? 1 : 0.86
        transformOrigin: Item.Center
        Behavior on opacity {
            enabled: !root.snapshot
            NumberAnimation { duration: root.appearAnimation.duration; easing: root.appearAnimation.easing }
        }
        Behavior on scale {
            enabled: !root.snapshot
            NumberAnimation { duration: root.appearAnimation.duration; easing: root.appearAnimation.easing }
        }

        // A soft shadow under the card (seen where a compositor draws outside the outline).
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            radius: 24
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Rectangle {
            id: cardShape
            objectName: "basketSurface"
            anchors.fill: parent
            radius: 24
            color: "black"
            clip: true

            Column {
                id: column
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                Row {
                    id: header
                    objectName: "basketHeader"
                    width: parent.width
                    height: 18
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: NotchLook.accent
                    }
                    CorvanaText {
                        id: title
                        objectName: "basketTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        style: "callout"
                        weight: Font.DemiBold
                        color: "white"
                        text: CorvanaKit.localized("Basket")
                    }
                    CorvanaText {
                        id: countLabel
                        objectName: "basketCount"
                        anchors.verticalCenter: parent.verticalCenter
                        style: "caption"
                        tabularDigits: true
                        color: root.secondary
                        text: String(root.card ? root.card.count : 0)
                    }
                    Item {
                        width: Math.max(0, header.width - 5 - title.width - countLabel.width - closeButton.width
                                        - 4 * header.spacing)
                        height: 1
                    }
                    Item {
                        id: closeButton
                        objectName: "basketClose"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        Accessible.role: Accessible.Button
                        Accessible.name: CorvanaKit.localized("Close Basket")
                        Accessible.onPressAction: if (root.card) root.card.close()
                        Rectangle {
                            anchors.fill: parent
                            radius: 9
                            color: Qt.rgba(1, 1, 1, 0.1)
                        }
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            name: "xmark"
                            pointSize: 9
                            font.weight: Font.Bold
                            color: "white"
                        }
                        HoverHandler { id: closeHover }
                        CorvanaToolTip { text: CorvanaKit.localized("Close Basket"); shown: closeHover.hovered }
                        TapHandler { onTapped: if (root.card) root.card.close() }
                    }
                }

                GlassWell {
                    id: zone
                    objectName: "basketDropZone"
                    width: parent.width
                    height: parent.height - header.height - parent.spacing
                            - (wells.opacity > 0 ? wells.height + parent.spacing : 0)
                    implicitWidth: 0
                    implicitHeight: 0
                    cornerRadius: 14
                    highlighted: root.targeted

                    CorvanaText {
                        objectName: "basketEmpty"
                        anchors.fill: parent
                        visible: root.card === null || root.card.count === 0
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        style: "subheadline"
                        weight: Font.Medium
                        color: root.secondary
                        text: CorvanaKit.localized("Drop here")
                    }

                    ListView {
                        id: strip
                        objectName: "basketPebbles"
                        visible: root.card !== null && root.card.count > 0
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        orientation: ListView.Horizontal
                        spacing: 4
                        interactive: false
                        clip: true
                        model: root.card ? root.card.pebbles : null
                        delegate: Item {
                            id: slot
                            required property var itemID
                            required property string path
                            required property string name
                            property real dropProgress: 1
                            width: pebble.width * pebble.scale
                            height: strip.height
                            PebbleView {
                                id: pebble
                                anchors.centerIn: parent
                                // Four pebbles are wider than the zone, and beside the wells
                                // it is lower than one: they shrink to fit rather than be cut.
                                scale: Math.min(1, strip.height / height,
                                                (strip.width - Math.max(0, strip.count - 1) * strip.spacing)
                                                / (Math.max(1, strip.count) * width))
                                tab: root.surfaceModel
                                itemID: slot.itemID
                                path: slot.path
                                name: slot.name
                                thumb: 42
                                padding: 4
                                labelWidth: 56
                                allowsRemove: true
                                acceptsDrops: false
                                selected: false
                                focused: false
                                dropProgress: slot.dropProgress
                            }
                        }
                        add: root.reduceMotion ? fadeIn : dropIn
                        remove: fadeOut
                        Transition {
                            id: dropIn
                            NumberAnimation { property: "dropProgress"; from: 0; to: 1; duration: 420; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
                        }
                        Transition {
                            id: fadeIn
                            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
                        }
                        Transition {
                            id: fadeOut
                            NumberAnimation { property: "opacity"; to: 0; duration: 120 }
                        }
                    }

                    DropArea {
                        objectName: "basketDropArea"
                        anchors.fill: parent
                        keys: ["text/uri-list", "text/x-moz-url", "_NETSCAPE_URL", "text/plain", "text/plain;charset=utf-8"]
                        onEntered: drag => {
                            if (root.card)
                                root.card.targeted = true
                            drag.accept(Qt.CopyAction)
                        }
                        onExited: if (root.card) root.card.targeted = false
                        onDropped: drop => {
                            const formats = drop.formats
                            const taken = root.card !== null
                                          && root.card.acceptDroppedData(formats, formats.map(f => drop.getDataAsArrayBuffer(f)))
                            if (taken) {
                                drop.accept(Qt.CopyAction)
                            } else {
                                drop.action = Qt.IgnoreAction
                                drop.accepted = false
                            }
                            if (root.card)
                                root.card.targeted = false
                        }
                    }
                }

                DropWellsView {
                    id: wells
                    width: parent.width
                    height: 30
                    compact: true
                    visible: opacity > 0
                    opacity: root.wellsShowing ? 1 : 0
                    Behavior on opacity {
                        enabled: !root.snapshot
                        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                    }
                    tab: root.surfaceModel
                    targets: root.shownTargets
                }
            }
        }
        // The border drawn inside the shape's edge, over the content.
        Rectangle {
            objectName: "basketOutline"
            anchors.fill: parent
            radius: 24
            color: "transparent"
            border.width: root.targeted ? 1.5 : root.contrast ? 1 : 0.5
            border.color: root.targeted ? Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, 0.8)
                                        : Qt.rgba(1, 1, 1, root.contrast ? 0.4 : 0.09)
        }
    }
}
