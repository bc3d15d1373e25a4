import QtQuick
import Corvana.UI
import Orbly.App

// One permission request: who asks, the tool, the masked preview, Deny and Allow, and the
// "xmark" that leaves the answer to the agent's terminal.
Item {
    id: root
    property QtObject model
    property bool environmentContrast: false

    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.Grouping
    Accessible.name: model.cardLabel

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        Item {
            width: parent.width
            implicitHeight: Math.max(title.implicitHeight, badge.visible ? badge.height : 0, 16)
            height: implicitHeight
            Rectangle {
                id: dot
                width: 6; height: 6; radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: root.model.amber
                Accessible.ignored: true
            }
            Text {
                id: title
                objectName: "agentCardTitle"
                anchors.left: dot.right
                anchors.leftMargin: 8
                anchors.right: badge.visible ? badge.left : terminal.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.title
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: root.model.font("subheadline", "medium")
                color: Qt.rgba(1, 1, 1, root.model.titleOpacity(root.environmentContrast, root.model.systemContrast))
                elide: Text.ElideMiddle
                maximumLineCount: 1
                HoverHandler { id: titleTipHover }
                CorvanaToolTip { text: title.text; shown: titleTipHover.hovered; delay: 600 }
            }
            Rectangle {
                id: badge
                objectName: "agentCardBadge"
                visible: root.model.hasBadge
                anchors.right: terminal.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(1, 1, 1, root.model.badgeFillOpacity)
                Accessible.role: Accessible.StaticText
                Accessible.name: root.model.badgeLabel
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.model.badgeText
                    textFormat: Text.PlainText
                    font: root.model.font("caption", "semibold", true)
                    color: Qt.rgba(1, 1, 1, root.model.secondaryOpacity)
                    Accessible.ignored: true
                }
                HoverHandler { id: badgeTipHover }
                CorvanaToolTip { text: root.model.badgeLabel; shown: badgeTipHover.hovered; delay: 600 }
            }
            Item {
                id: terminal
                objectName: "agentCardTerminal"
                width: 16; height: 16
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Button
                Accessible.name: root.model.terminalText
                Accessible.onPressAction: root.model.answer("ask")
                CorvanaSymbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    pointSize: 9
                    font.weight: Font.Bold
                    color: Qt.rgba(1, 1, 1, root.model.terminalOpacity)
                }
                TapHandler { onTapped: root.model.answer("ask") }
                HoverHandler { id: terminalTipHover }
                CorvanaToolTip { text: root.model.terminalText; shown: terminalTipHover.hovered; delay: 600 }
            }
        }

        Text {
            id: tool
            objectName: "agentCardTool"
            width: parent.width
            text: root.model.tool
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: root.model.font("headline")
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            HoverHandler { id: toolTipHover }
            CorvanaToolTip { text: tool.text; shown: toolTipHover.hovered; delay: 600 }
        }

        GlassWell {
            id: well
            objectName: "agentCardPreviewWell"
            cornerRadius: 8
            highlighted: false
            visible: root.model.hasPreview
            width: parent.width
            height: visible ? preview.implicitHeight + 12 : 0
            Accessible.role: Accessible.StaticText
            Accessible.name: root.model.previewLabel
            Text {
                id: preview
                objectName: "agentCardPreview"
                x: 8; y: 6
                width: well.width - 16
                text: root.model.preview
                textFormat: Text.PlainText
                font: root.model.font("monoSmall")
                color: Qt.rgba(1, 1, 1, root.model.previewOpacity(root.environmentContrast))
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
                Accessible.ignored: true
                HoverHandler { id: previewTipHover }
                CorvanaToolTip { text: root.model.preview; shown: previewTipHover.hovered; delay: 600 }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            AgentButton {
                objectName: "agentDeny"
                text: root.model.denyText
                hint: root.model.denyHint
                onClicked: root.model.answer("deny")
            }
            AgentButton {
                objectName: "agentAllow"
                kind: "prominent"
                accent: root.model.teal
                text: root.model.allowText
                hint: root.model.allowHint
                onClicked: root.model.answer("allow")
            }
        }
    }
}
