import QtQuick
import QtQuick.Layouts
import Corvana.UI

// One row of the permissions card: icon, title and detail, the status, and a button while
// something can be done about the permission now.
Item {
    id: row
    // {id, title, detail, systemImage, state, actionTitle, showsAction, note}
    property var permission: ({})
    // The CorvanaOnboardingModel whose action the button runs.
    property var model: null
    readonly property var theme: CorvanaOnboarding.theme
    readonly property string status: permission.state === "granted" ? CorvanaKit.localized("Granted")
                                      : permission.state === "askedOnFirstUse" ? CorvanaKit.localized("Asked on first use")
                                      : CorvanaKit.localized("Not yet")
    readonly property string statusSymbol: permission.state === "granted" ? "checkmark.circle.fill"
                                           : permission.state === "askedOnFirstUse" ? "clock" : "circle.dashed"
    readonly property color statusColor: (Corvana.colors.revision, theme.success, theme.warning, theme.secondaryText,
                                          theme.color(permission.state === "granted" ? "success"
                                                      : permission.state === "askedOnFirstUse" ? "secondaryText"
                                                      : "warning", row))

    implicitHeight: layout.implicitHeight + 24

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12

        RowLayout {
            objectName: "permissionInfo"
            Layout.fillWidth: true
            spacing: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: row.permission.title + ", " + row.permission.detail
                             + (row.permission.note ? ", " + row.permission.note : "") + ", " + row.status

            OnboardingIcon {
                systemImage: row.permission.systemImage
                pointSize: 17
                size: 32
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "permissionTitle"
                    text: row.permission.title
                    textFormat: Text.PlainText
                    font: CorvanaType.systemFont(13, "semibold")
                    color: Corvana.colors.text
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "permissionDetail"
                    text: row.permission.detail
                    textFormat: Text.PlainText
                    font: CorvanaType.systemFont(12)
                    color: (Corvana.colors.revision, row.theme.secondaryText, row.theme.color("secondaryText", row))
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "permissionNote"
                    visible: !!row.permission.note
                    text: row.permission.note || ""
                    textFormat: Text.PlainText
                    font: CorvanaType.systemFont(12)
                    color: row.statusColor
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item { Layout.minimumWidth: 8; Layout.fillWidth: false; implicitWidth: 8 }
            Row {
                objectName: "permissionStatus"
                spacing: 4
                Layout.alignment: Qt.AlignVCenter
                CorvanaSymbol {
                    name: row.statusSymbol
                    pointSize: 12
                    color: row.statusColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "permissionStatusText"
                    text: row.status
                    textFormat: Text.PlainText
                    font: CorvanaType.systemFont(12)
                    color: row.statusColor
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        OnboardingButton {
            id: action
            objectName: "permissionAction"
            visible: row.permission.showsAction === true
            primary: true
            text: row.permission.actionTitle || ""
            Layout.alignment: Qt.AlignVCenter
            onClicked: if (row.model) row.model.runAction(row.permission.id)

            CorvanaToolTip {
                text: CorvanaKit.localizedFormat("%@ for %@", [row.permission.actionTitle || "", row.permission.title || ""])
                shown: action.hovered
            }
        }
    }
}
