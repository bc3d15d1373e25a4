import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf

// The column beside the jar: a heading, the actions that fit what is selected as tiles and
// a More menu, or the whole shelf's tiles; at its foot the running shelf-wide job or the
// last message with Undo. Every choice comes from `model` (ShelfActionColumnModel).
Item {
    id: root
    objectName: "shelfActionColumn"
    property QtObject model: null
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property color secondary: Qt.rgba(1, 1, 1, ShelfLook.secondaryOpacity(contrast))
    readonly property var tiles: model ? model.tiles : []

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        // The heading with the More menu at its end: a row of its own under the tiles left
        // no room for a two-line message at the foot.
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            CorvanaText {
                objectName: "columnHeading"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                style: "sectionLabel"
                tabularDigits: true
                color: "white"
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.model ? root.model.heading : ""
                HoverHandler { id: headingHover }
                CorvanaToolTip { text: root.model ? root.model.headingHelp : ""; shown: headingHover.hovered }
            }
            Item {
                objectName: "moreButton"
                visible: root.model !== null && root.model.moreItems.length > 0
                implicitWidth: moreRow.implicitWidth
                implicitHeight: moreRow.implicitHeight
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: CorvanaKit.localized("More")
                Accessible.onPressAction: root.model.showMore(parent)
                Row {
                    id: moreRow
                    spacing: 3
                    CorvanaSymbol { name: "ellipsis"; pointSize: 9; color: root.secondary }
                    CorvanaText {
                        style: "caption"
                        weight: Font.DemiBold
                        color: root.secondary
                        text: CorvanaKit.localized("More")
                    }
                }
                TapHandler { onTapped: root.model.showMore(parent) }
            }
        }
        CorvanaText {
            objectName: "columnSubtitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            visible: text !== ""
            style: "footnote"
            color: root.secondary
            wrapMode: Text.Wrap
            text: root.model ? root.model.subtitle : ""
        }
        GridLayout {
            objectName: "columnTiles"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.hasTargets
            columns: 2
            columnSpacing: 5
            rowSpacing: 5
            // A slot for each tile there can be, kept while the tiles change: Qt 6.4's
            // layouts hold a removed item until their next polish, and a resize before
            // it reached the freed item.
            Repeater {
                model: root.model ? root.model.tileSlots : 0
                ShelfActionTile {
                    required property int index
                    readonly property var tile: index < root.tiles.length ? root.tiles[index] : null
                    objectName: tile ? "tile_" + tile.action : "tileSlot" + index
                    visible: tile !== null
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    symbol: tile ? tile.symbol : ""
                    text: tile ? tile.text : ""
                    help: tile ? tile.help : ""
                    enabled: tile !== null && tile.enabled
                    onClicked: root.model.perform(tile.action, root)
                }
            }
        }
        RowLayout {
            objectName: "shelfTiles"
            Layout.fillWidth: true
            visible: root.model !== null && root.model.showsShelfTiles
            spacing: 5
            ShelfActionTile {
                objectName: "tile_airDropAll"
                Layout.fillWidth: true
                Layout.preferredWidth: 10
                symbol: "dot.radiowaves.left.and.right"
                text: CorvanaKit.localized("AirDrop")
                help: CorvanaKit.localized("AirDrop All Files")
                enabled: root.model !== null && root.model.airDropEnabled
                onClicked: root.model.airDropAll()
            }
            ShelfActionTile {
                objectName: "tile_clear"
                Layout.fillWidth: true
                Layout.preferredWidth: 10
                symbol: "trash"
                text: CorvanaKit.localized("Clear")
                help: CorvanaKit.localized("Remove All Files from the Shelf")
                onClicked: root.model.clearShelf()
            }
        }
        // The foot: the room under the upper group, the job or the message at its bottom.
        // An item of its own, so the room is all the foot's (a spacer before it took a
        // spacing of its own, and the message's second line fell off the panel).
        Item {
            objectName: "columnFoot"
            Layout.fillWidth: true
            Layout.fillHeight: true

            ShelfJobRow {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: root.model !== null && root.model.foot === "job"
                job: root.model ? root.model.footJob : null
                title: root.model ? root.model.footJobTitle : ""
                cancelLabel: root.model ? root.model.cancelLabel : ""
                onCancel: root.model.cancelJob()
            }
            RowLayout {
                objectName: "columnToast"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Math.min(parent.height, implicitHeight)
                visible: opacity > 0
                opacity: root.model !== null && root.model.foot === "toast" ? 1 : 0
                Behavior on opacity {
                    enabled: !NotchLook.hasSnapshotDate
                    NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                }
                spacing: 5
                Rectangle {
                    width: 5
                    height: 5
                    radius: 2.5
                    color: NotchLook.accent
                }
                CorvanaText {
                    objectName: "toastMessage"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    style: "footnote"
                    color: root.secondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    text: root.model ? root.model.toastMessage : ""
                    HoverHandler { id: toastHover }
                    CorvanaToolTip { text: root.model ? root.model.toastMessage : ""; shown: toastHover.hovered }
                }
                CorvanaText {
                    objectName: "undoButton"
                    visible: root.model !== null && root.model.showsUndo
                    Layout.leftMargin: 4
                    style: "caption"
                    weight: Font.DemiBold
                    color: NotchLook.accent
                    text: CorvanaKit.localized("Undo")
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: root.model.undo()
                    HoverHandler { id: undoHover }
                    CorvanaToolTip { text: CorvanaKit.localized("Undo (Ctrl+Z)"); shown: undoHover.hovered }
                    TapHandler { onTapped: root.model.undo() }
                }
            }
        }
    }
}
