import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf
import Orbly.App

// The screenshot peek's card: the new file as a pebble to drag away, a title, Copy and
// Delete, on a black rounded card 4 points inside its panel. Without a compositing
// manager the panel is cut to `surface`.
Item {
    id: root
    property QtObject controller: null
    property QtObject peekState: null
    // What the pebble asks of its surface (its drag interaction, its tooltip).
    property QtObject pebbleModel: null
    property bool reduceMotion: Corvana.reduceMotion
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property bool shown: peekState !== null && peekState.visible
    readonly property Item surface: background
    readonly property var appearSpring: NotchLook.spring(0.32, 0.8)

    Corvana.dark: true

    Item {
        id: card
        objectName: "peekCard"
        anchors.fill: parent
        anchors.margins: 4
        transformOrigin: Item.Top
        scale: root.shown || root.reduceMotion ? 1 : 0.9
        opacity: root.shown ? 1 : 0
        // With reduce motion the scale stays 1: only the opacity changes.
        Behavior on scale {
            enabled: !NotchLook.hasSnapshotDate && !root.reduceMotion
            SpringAnimation {
                spring: root.appearSpring.spring
                damping: root.appearSpring.damping
                mass: root.appearSpring.mass
            }
        }
        Behavior on opacity {
            enabled: !NotchLook.hasSnapshotDate
            NumberAnimation { duration: root.reduceMotion ? 120 : 250; easing.type: Easing.OutCubic }
        }

        Accessible.role: Accessible.Grouping
        Accessible.name: root.peekState ? root.peekState.accessibilityLabel : ""

        Rectangle {
            id: background
            objectName: "peekBackground"
            anchors.fill: parent
            radius: 20
            color: "black"
        }
        Row {
            id: row
            objectName: "peekRow"
            visible: root.peekState !== null && root.peekState.hasItem
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            clip: false

            PebbleView {
                id: pebble
                objectName: "peekPebble"
                anchors.verticalCenter: parent.verticalCenter
                tab: root.pebbleModel
                itemID: root.peekState ? root.peekState.itemID : undefined
                path: root.peekState ? root.peekState.path : ""
                name: root.peekState ? root.peekState.name : ""
                thumb: 56
                padding: 2
                labelWidth: 64
                selected: false
                focused: false
                acceptsDrops: false
                allowsRemove: false
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Row {
                    spacing: 5
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: NotchLook.accent
                    }
                    CorvanaText {
                        objectName: "peekTitle"
                        style: "sectionLabel"
                        color: "white"
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, card.width - 12 - pebble.width - 12 - 12 - 10)
                        text: root.peekState ? root.peekState.title : ""
                    }
                }
                Row {
                    spacing: 6
                    PeekButton {
                        objectName: "peekCopy"
                        title: CorvanaKit.localized("Copy")
                        symbol: "doc.on.doc"
                        onClicked: if (root.controller) root.controller.copyShown()
                    }
                    PeekButton {
                        objectName: "peekDelete"
                        title: CorvanaKit.localized("Delete")
                        symbol: "trash"
                        help: CorvanaKit.localized("Move to Trash")
                        onClicked: if (root.controller) root.controller.trashShown()
                    }
                }
            }
        }
        // Qt strokes the border inside the edge.
        Rectangle {
            objectName: "peekBorder"
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: root.contrast ? 1 : 0.5
            border.color: Qt.rgba(1, 1, 1, root.contrast ? 0.4 : 0.09)
        }
        HoverHandler {
            onHoveredChanged: if (root.controller) root.controller.setHovering(hovered)
        }
    }

    component PeekButton: Item {
        id: button
        property string title: ""
        property string symbol: ""
        property string help: ""
        signal clicked()
        implicitWidth: label.implicitWidth + 20
        implicitHeight: label.implicitHeight + 10
        width: implicitWidth
        height: implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: help
        Accessible.onPressAction: clicked()

        GlassWell {
            anchors.fill: parent
            cornerRadius: 7
            highlighted: false
        }
        Row {
            id: label
            x: 10
            y: 5
            spacing: 4
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                pointSize: 9.5
                color: "white"
            }
            CorvanaText {
                anchors.verticalCenter: parent.verticalCenter
                style: "caption"
                color: "white"
                text: button.title
            }
        }
        HoverHandler { id: buttonHover }
        TapHandler { onTapped: button.clicked() }
        CorvanaToolTip { text: button.help; shown: buttonHover.hovered && button.help !== "" }
    }
}
