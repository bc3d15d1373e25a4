import QtQuick
import Corvana.UI

// A centred placeholder: an icon tile, a title, a message and optional actions.
Item {
    id: root
    property string systemImage: ""
    property string title: ""
    property string message: ""
    default property alias actions: actionsHolder.data

    readonly property bool dark: Corvana.dark
    readonly property color accentDark: Corvana.accentDark

    implicitWidth: column.implicitWidth + 56
    implicitHeight: column.implicitHeight + 56

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 14
        Rectangle {
            objectName: "emptyTile"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            radius: 16
            color: CorvanaKit.wash(root.accentDark, root.dark, Corvana.increasedContrast)
            Accessible.ignored: true
            CorvanaSymbol {
                anchors.centerIn: parent
                name: root.systemImage
                pointSize: 28
                font.weight: Font.Medium
                color: root.accentDark
            }
        }
        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.title
            textFormat: Text.PlainText
            font: CorvanaType.systemFont(17, "semibold")
            color: Corvana.colors.text
        }
        Text {
            objectName: "emptyMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(320, implicitWidth)
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: CorvanaType.systemFont(13)
            color: Corvana.colors.textSecondary
        }
        Item {
            id: actionsHolder
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
