import QtQuick
import Corvana.UI

// A short notice: an agent finished, or a notification it sent. A tap dismisses it.
Item {
    id: root
    property QtObject model

    implicitHeight: Math.max(icon.height, texts.implicitHeight) + 20
    Accessible.role: Accessible.Button
    Accessible.name: root.model.hasPeekMessage ? root.model.peekTitle + ", " + root.model.peekMessage : root.model.peekTitle
    Accessible.onPressAction: root.model.dismiss()

    Item {
        id: icon
        x: 12; y: 10
        width: 16; height: 16
        CorvanaSymbol {
            objectName: "agentPeekSymbol"
            anchors.centerIn: parent
            name: root.model.peekSymbol
            pointSize: 13
            font.weight: Font.DemiBold
            color: root.model.peekSymbolColor
        }
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 10
        spacing: 2
        Text {
            id: title
            objectName: "agentPeekTitle"
            width: parent.width
            text: root.model.peekTitle
            textFormat: Text.PlainText
            font: root.model.font("callout", "semibold")
            color: "white"
            elide: Text.ElideMiddle
            maximumLineCount: 1
            HoverHandler { id: titleTipHover }
            CorvanaToolTip { text: title.text; shown: titleTipHover.hovered; delay: 600 }
        }
        Text {
            id: message
            objectName: "agentPeekMessage"
            visible: root.model.hasPeekMessage
            width: parent.width
            text: root.model.peekMessage
            textFormat: Text.PlainText
            font: root.model.font("subheadline", "medium")
            color: Qt.rgba(1, 1, 1, root.model.secondaryOpacity)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            HoverHandler { id: messageTipHover }
            CorvanaToolTip { text: message.text; shown: messageTipHover.hovered; delay: 600 }
        }
    }
    TapHandler { onTapped: root.model.dismiss() }
}
