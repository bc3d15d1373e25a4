import QtQuick
import Corvana.UI

// An upper-case section title with an optional trailing view.
Item {
    id: root
    property string title: ""
    default property alias trailing: trailingHolder.data

    implicitWidth: titleText.implicitWidth + 8 + trailingHolder.childrenRect.width
    implicitHeight: Math.max(titleText.implicitHeight, trailingHolder.childrenRect.height)

    Text {
        id: titleText
        objectName: "sectionTitle"
        anchors.verticalCenter: parent.verticalCenter
        text: CorvanaKit.upper(root.title)
        textFormat: Text.PlainText
        font.family: CorvanaType.systemFont(11, "bold").family
        font.pointSize: CorvanaType.systemFont(11, "bold").pointSize
        font.weight: Font.Bold
        font.letterSpacing: 0.8
        color: Corvana.colors.textSecondary
    }
    Item {
        id: trailingHolder
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
