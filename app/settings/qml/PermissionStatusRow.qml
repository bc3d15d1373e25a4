import QtQuick
import QtQuick.Layouts
import Corvana.UI

// One permission in a settings section: its symbol and title with the reason below on
// the leading side; its status and, where pressing can change something, a button on the
// trailing side. What it shows comes from the centre's row().
Item {
    id: row

    // The permission's case name ("microphone", "accessibility", …).
    property string permission: ""
    // Why the feature needs it; empty for none.
    property string reason: ""
    // The permission centre (in the app, the shared one).
    property QtObject center: null

    readonly property var presentation: center ? (center.statuses, center.row(permission)) : ({})
    readonly property string buttonTitle: presentation.buttonTitle || ""

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight

    RowLayout {
        id: layout
        anchors.fill: parent
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Row {
                // Lets the column take the free width, so the status sits at the end.
                Layout.fillWidth: true
                spacing: 6
                CorvanaSymbol {
                    objectName: "permissionSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.presentation.symbol || ""
                    pointSize: 13
                }
                CorvanaText {
                    objectName: "permissionTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    style: "body"
                    text: row.presentation.title || ""
                }
            }
            CorvanaText {
                objectName: "permissionReason"
                Layout.fillWidth: true
                visible: row.reason.length > 0
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: row.reason
            }
        }

        RowLayout {
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
            CorvanaText {
                objectName: "permissionStatus"
                Layout.alignment: Qt.AlignVCenter
                style: "body"
                color: row.presentation.statusSecondary ? Corvana.colors.textSecondary : Corvana.colors.text
                text: row.presentation.statusText || ""
            }
            SoftCapsuleButton {
                objectName: "permissionButton"
                Layout.alignment: Qt.AlignVCenter
                visible: row.buttonTitle.length > 0
                size: "small"
                prominence: "secondary"
                text: row.buttonTitle
                onClicked: row.center.requestFromRow(row.permission)
            }
        }
    }
}
