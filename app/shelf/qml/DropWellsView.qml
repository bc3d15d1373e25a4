import QtQuick
import QtQuick.Layouts
import Orbly.Shelf

// The wells beside the jar while files are dragged: a grid of two rows of two with titles,
// or one row of icon-only wells (`compact`). At most four are shown.
Item {
    id: root
    objectName: "dropWellsView"
    property var targets: []
    property QtObject tab: null
    property bool compact: false
    readonly property var rows: ShelfLook.wellRows(targets)

    RowLayout {
        objectName: "compactRow"
        visible: root.compact
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        spacing: 6
        Repeater {
            model: root.compact ? root.targets.slice(0, 4) : []
            DropWell {
                required property var modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 10
                target: modelData
                tab: root.tab
                compact: true
            }
        }
    }
    ColumnLayout {
        objectName: "wellGrid"
        visible: !root.compact
        anchors.fill: parent
        spacing: 6
        Repeater {
            model: root.compact ? [] : root.rows
            RowLayout {
                required property var modelData
                required property int index
                objectName: "wellRow" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 10
                spacing: 6
                Repeater {
                    model: modelData
                    DropWell {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 10
                        target: modelData
                        tab: root.tab
                    }
                }
            }
        }
    }
}
