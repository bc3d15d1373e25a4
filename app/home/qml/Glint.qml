import QtQuick
import Corvana.UI
import Orbly.Shell

// The output glint (the device just switched to) or the swipe glint (the swipe's
// command), in the accent colour, fading in and out.
Item {
    id: glint
    property var glint: ({})
    readonly property string kind: glint.kind !== undefined ? glint.kind : ""
    readonly property bool isOutput: kind === "output"

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    width: kind === "" ? 0 : Math.min(row.implicitWidth, isOutput ? 140 : row.implicitWidth)
    height: row.implicitHeight
    opacity: kind === "" ? 0 : 1
    Behavior on opacity { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    Accessible.role: isOutput ? Accessible.StaticText : Accessible.NoRole
    Accessible.name: isOutput ? glint.glint.accessibleLabel : ""
    Accessible.ignored: !isOutput

    Row {
        id: row
        anchors.right: parent.right
        spacing: 4
        CorvanaSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: glint.glint.symbol !== undefined ? glint.glint.symbol : ""
            pointSize: 9
            font.bold: true
            color: NotchLook.accent
        }
        CorvanaText {
            anchors.verticalCenter: parent.verticalCenter
            style: "caption"
            tabularDigits: !glint.isOutput
            weight: Font.DemiBold
            color: NotchLook.accent
            elide: Text.ElideMiddle
            width: glint.isOutput ? Math.min(implicitWidth, 140 - 13) : implicitWidth
            text: glint.glint.label !== undefined ? glint.glint.label : ""
        }
    }
}
