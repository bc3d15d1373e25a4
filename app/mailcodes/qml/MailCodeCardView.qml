import QtQuick
import QtQuick.Controls.Basic
import Corvana.UI

// The full card of a code or sign-in link: who sent it, the countdown, the code or host
// with its button, and the sender's badge.
MailCodeGlass {
    id: root
    property QtObject model
    radius: 16
    implicitWidth: 340
    implicitHeight: 104

    Accessible.role: Accessible.Grouping
    Accessible.name: root.model.announcement

    Column {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 6

        // Header: dot, sender, account, ring, countdown, close.
        Item {
            width: parent.width
            height: Math.max(senderText.implicitHeight, close.height)
            Row {
                id: leading
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                width: Math.max(0, parent.width - trailing.width - 4)
                clip: true
                Rectangle {
                    objectName: "mailAccountDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 7; height: 7; radius: 3.5
                    color: root.model.accountColor
                    Accessible.ignored: true
                }
                Text {
                    id: senderText
                    objectName: "mailSender"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.sender
                    textFormat: Text.PlainText
                    font: root.styledFont("callout", Font.DemiBold)
                    color: "white"
                    maximumLineCount: 1
                }
                Text {
                    objectName: "mailAccount"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.accountText.length > 0
                    text: root.model.accountText
                    textFormat: Text.PlainText
                    font: CorvanaType.font("callout")
                    color: Qt.rgba(1, 1, 1, 0.6)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MailCodeRing {
                    objectName: "mailRing"
                    anchors.verticalCenter: parent.verticalCenter
                    fraction: root.model.ringFraction
                    tint: root.model.ringColor
                }
                Text {
                    objectName: "mailCountdown"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.countdown
                    textFormat: Text.PlainText
                    font: CorvanaType.font("subheadline", 1, true)
                    color: Qt.rgba(1, 1, 1, 0.6)
                    Accessible.name: root.model.countdownLabel
                }
                Item {
                    id: close
                    objectName: "mailDismiss"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14; height: 14
                    Accessible.role: Accessible.Button
                    Accessible.name: root.model.dismissLabel
                    Accessible.onPressAction: root.model.dismiss(root.model.cardId)
                    CorvanaSymbol {
                        anchors.centerIn: parent
                        name: "xmark"
                        pointSize: 9
                        font.weight: Font.Bold
                        color: Qt.rgba(1, 1, 1, 0.55)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.model.dismiss(root.model.cardId)
                    }
                }
            }
        }

        // Main row: the code (or the link's host) and its button.
        Item {
            width: parent.width
            height: Math.max(codeText.height * codeText.scale, linkColumn.implicitHeight, button.height)
            Text {
                id: codeText
                objectName: "mailCodeDisplay"
                visible: root.model.isCode
                anchors.verticalCenter: parent.verticalCenter
                transformOrigin: Item.Left
                readonly property real available: Math.max(1, parent.width - button.width - 8)
                // Shrinks to 70 % before it is cut.
                scale: Math.max(0.7, Math.min(1, available / Math.max(1, implicitWidth)))
                width: available / scale
                text: root.model.display
                textFormat: Text.PlainText
                font: root.reweighted(CorvanaType.systemFont(26, "semibold", "monospaced"), Font.DemiBold, 1)
                color: "white"
                maximumLineCount: 1
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Column {
                id: linkColumn
                visible: !root.model.isCode
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - button.width - 8)
                spacing: 1
                Text {
                    objectName: "mailLinkTitle"
                    text: root.model.linkTitle
                    textFormat: Text.PlainText
                    font: CorvanaType.font("title3")
                    color: "white"
                }
                Text {
                    objectName: "mailLinkHost"
                    width: parent.width
                    text: root.model.host
                    textFormat: Text.PlainText
                    font: CorvanaType.font("subheadline")
                    color: Qt.rgba(1, 1, 1, 0.6)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                id: button
                objectName: root.model.isCode ? "mailCopyButton" : "mailOpenButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: root.model.isCode ? Math.max(64, buttonText.implicitWidth + 24) : buttonText.implicitWidth + 24
                width: implicitWidth
                height: buttonText.implicitHeight + 10
                radius: height / 2
                color: root.model.isCode ? root.model.copyFill : Qt.rgba(1, 1, 1, 0.16)
                Accessible.role: Accessible.Button
                Accessible.name: buttonText.text
                Accessible.onPressAction: root.press(false)
                Text {
                    id: buttonText
                    objectName: "mailButtonText"
                    anchors.centerIn: parent
                    text: root.model.isCode ? root.model.copyLabel : root.model.openLabel
                    textFormat: Text.PlainText
                    font: CorvanaType.font("headline")
                    color: "white"
                }
                MouseArea {
                    id: buttonArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: (mouse) => root.press((mouse.modifiers & Qt.AltModifier) !== 0)
                }
                CorvanaToolTip { text: root.model.copyHelp; shown: root.model.isCode && buttonArea.containsMouse; delay: 600 }
            }
        }

        // Footer: the sender's badge, the more-codes count, the paste hint.
        Item {
            width: parent.width
            height: badge.implicitHeight
            Text {
                id: badge
                objectName: "mailSenderBadge"
                width: Math.max(0, parent.width - footerTrailing.width - 4)
                text: root.model.senderBadge
                textFormat: Text.PlainText
                font: CorvanaType.font("subheadline")
                color: Qt.rgba(1, 1, 1, 0.55)
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Row {
                id: footerTrailing
                anchors.right: parent.right
                spacing: 8
                Text {
                    objectName: "mailOverflow"
                    visible: root.model.overflow.length > 0
                    text: root.model.overflow
                    textFormat: Text.PlainText
                    font: root.styledFont("subheadline", Font.Medium, true)
                    color: Qt.rgba(1, 1, 1, 0.55)
                    Accessible.name: root.model.moreCodesLabel
                }
                Text {
                    objectName: "mailPasteHint"
                    visible: root.model.pasteHint.length > 0
                    text: root.model.pasteHint
                    textFormat: Text.PlainText
                    font: CorvanaType.font("subheadline")
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
            }
        }
    }

    // Copy for a code (paste when Alt is held), Open for a link.
    function press(paste) {
        if (root.model.isCode)
            root.model.copy(root.model.cardId, paste)
        else
            root.model.open(root.model.cardId)
    }
}
