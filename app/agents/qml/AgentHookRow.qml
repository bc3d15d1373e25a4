import QtQuick
import QtQuick.Layouts
import Corvana.UI

// One agent of the Coding Agents section: its name and status on the leading side, its
// buttons on the trailing side. `row` is one of the section model's rows.
RowLayout {
    id: agentRow
    objectName: "agentRow_" + row.agent
    property var row: ({})
    signal action(string action)

    spacing: 12
    Accessible.role: Accessible.Grouping
    Accessible.name: row.name

    Column {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        CorvanaText {
            objectName: "agentName"
            width: parent.width
            text: agentRow.row.name
        }
        CorvanaText {
            objectName: "agentStatus"
            width: parent.width
            style: "footnote"
            color: Corvana.colors.textSecondary
            maximumLineCount: 1
            elide: Text.ElideMiddle
            text: agentRow.row.statusText
            HoverHandler { id: statusHover }
            CorvanaToolTip { text: agentRow.row.helpText; shown: statusHover.hovered; delay: 800 }
            readonly property string helpText: agentRow.row.helpText
        }
    }
    Row {
        Layout.alignment: Qt.AlignVCenter
        spacing: 8
        Repeater {
            model: agentRow.row.buttons
            SoftCapsuleButton {
                required property var modelData
                objectName: "agentButton_" + modelData.action
                size: "small"
                prominence: "secondary"
                enabled: modelData.enabled
                opacity: enabled ? 1 : 0.45
                text: modelData.title
                Accessible.name: modelData.title
                onClicked: agentRow.action(modelData.action)
            }
        }
    }
}
