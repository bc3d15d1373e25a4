import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The Shelf section of the Jars settings: staging new screenshots, and the drop targets
// (switch each on or off, reorder them, add folders that move or copy). Every edit goes
// through `model` (ShelfSettingsModel), which rewrites the stored list at once.
Item {
    id: root
    objectName: "shelfSettingsSection"
    required property QtObject model

    width: parent ? parent.width : implicitWidth
    implicitWidth: 520
    implicitHeight: section.implicitHeight
    height: implicitHeight

    SettingsSection {
        id: section
        width: parent.width
        title: CorvanaKit.localized("Shelf")
        footer: root.model ? root.model.footer : ""

        SettingsToggle {
            objectName: "stageScreenshotsToggle"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Add new screenshots to the Shelf")
            toolTip: CorvanaKit.localized("Uses the folder screenshots are saved to (Pictures ▸ Screenshots, or Pictures)")
            checked: root.model !== null && root.model.stageScreenshots
            onFlipped: on => root.model.stageScreenshots = on
        }

        ColumnLayout {
            id: targetRows
            objectName: "dropTargetRows"
            Layout.fillWidth: true
            spacing: 6
            property int dragFrom: -1

            Repeater {
                id: rowsRepeater
                model: root.model ? root.model.rows : []
                RowLayout {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "targetRow_" + modelData.id
                    Layout.fillWidth: true
                    spacing: 8

                    CorvanaSymbol {
                        Layout.preferredWidth: 18
                        name: row.modelData.symbol
                        pointSize: 11
                    }
                    SettingsToggle {
                        objectName: "targetToggle"
                        Layout.fillWidth: true
                        text: row.modelData.title
                        toolTip: row.modelData.isFolder ? row.modelData.path : ""
                        checked: row.modelData.enabled
                        onFlipped: on => root.model.setEnabled(row.modelData.id, on)
                    }
                    SoftSegmented {
                        objectName: "copyPicker"
                        visible: row.modelData.isFolder
                        options: [CorvanaKit.localized("Move"), CorvanaKit.localized("Copy")]
                        selection: row.modelData.copy ? options[1] : options[0]
                        onSelected: option => root.model.setCopy(row.modelData.id, option === options[1])
                    }
                    CorvanaSymbol {
                        objectName: "removeFolderButton"
                        visible: row.modelData.isFolder
                        name: "minus.circle"
                        pointSize: 13
                        Accessible.ignored: false
                        Accessible.role: Accessible.Button
                        Accessible.name: row.modelData.removeLabel
                        Accessible.onPressAction: root.model.remove(row.modelData.id)
                        HoverHandler { id: removeHover }
                        CorvanaToolTip { text: CorvanaKit.localized("Remove Folder"); shown: removeHover.hovered }
                        TapHandler { onTapped: root.model.remove(row.modelData.id) }
                    }

                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: rowMenu.popup()
                    }
                    // Dragging a row onto another's place reorders the list.
                    DragHandler {
                        target: null
                        xAxis.enabled: false
                        onActiveChanged: {
                            if (active) {
                                targetRows.dragFrom = row.index
                                return
                            }
                            const y = row.y + centroid.position.y
                            let to = rowsRepeater.count
                            for (let i = 0; i < rowsRepeater.count; ++i) {
                                const other = rowsRepeater.itemAt(i)
                                if (other && y < other.y + other.height / 2) {
                                    to = i
                                    break
                                }
                            }
                            if (targetRows.dragFrom >= 0 && to !== targetRows.dragFrom && to !== targetRows.dragFrom + 1)
                                root.model.move(targetRows.dragFrom, to)
                            targetRows.dragFrom = -1
                        }
                    }
                    Controls.Menu {
                        id: rowMenu
                        Controls.MenuItem {
                            objectName: "moveUpItem"
                            text: CorvanaKit.localized("Move Up")
                            enabled: row.modelData.canMoveUp
                            onTriggered: root.model.moveBy(row.modelData.id, -1)
                        }
                        Controls.MenuItem {
                            objectName: "moveDownItem"
                            text: CorvanaKit.localized("Move Down")
                            enabled: row.modelData.canMoveDown
                            onTriggered: root.model.moveBy(row.modelData.id, 1)
                        }
                    }
                }
            }
        }

        SoftCapsuleButton {
            objectName: "addFolderButton"
            size: "small"
            prominence: "secondary"
            text: CorvanaKit.localized("Add Folder…")
            onClicked: root.model.addFolder()
        }
    }
}
