import QtQuick
import Corvana.UI

// The compact chip: the symbol in the account's colour, the code or host, the ring.
MailCodeGlass {
    id: root
    property QtObject model
    radius: 15
    implicitWidth: 150
    implicitHeight: 30

    Accessible.role: Accessible.StaticText
    Accessible.name: root.model.announcement
    Accessible.description: root.model.chipHint

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        CorvanaSymbol {
            objectName: "mailChipSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: root.model.chipSymbol
            pointSize: 10
            font.weight: Font.DemiBold
            color: root.model.accountColor
            Accessible.ignored: true
        }
        Text {
            objectName: "mailChipText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - x - ring.width - parent.spacing)
            text: root.model.chipText
            textFormat: Text.PlainText
            font: root.styledFont("mono", Font.DemiBold)
            color: "white"
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        MailCodeRing {
            id: ring
            anchors.verticalCenter: parent.verticalCenter
            fraction: root.model.ringFraction
            tint: root.model.ringColor
        }
    }
}
