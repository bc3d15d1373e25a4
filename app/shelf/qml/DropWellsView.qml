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
    // What a slot without a well shows (nothing: it is hidden).
    readonly property var emptyTarget: ({"id": "", "title": "", "symbol": ""})

    // A slot for each well there can be (four, in two rows of two), kept while the targets
    // change: Qt 6.4's layouts hold a removed item until their next polish, and a resize
    // before it reached the freed item.
    RowLayout {
        objectName: "compactRow"
        visible: root.compact
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        spacing: 6
        Repeater {
            model: 4
            DropWell {
                required property int index
                readonly property bool used: root.compact && index < root.targets.length
                visible: used
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 10
                target: used ? root.targets[index] : root.emptyTarget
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
            model: 2
            RowLayout {
                id: wellRow
                required property int index
                // Two wells a row: targets 2 × index and the one after it.
                readonly property var wells: root.compact ? [] : root.targets.slice(2 * index, Math.min(2 * index + 2, 4))
                objectName: "wellRow" + index
                visible: wells.length > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 10
                spacing: 6
                Repeater {
                    model: 2
                    DropWell {
                        required property int index
                        readonly property bool used: index < wellRow.wells.length
                        visible: used
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 10
                        target: used ? wellRow.wells[index] : root.emptyTarget
                        tab: root.tab
                    }
                }
            }
        }
    }
}
