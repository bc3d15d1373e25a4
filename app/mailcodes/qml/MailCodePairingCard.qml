import QtQuick
import Corvana.UI

// Asks once per run whether the mail app may send codes here.
MailCodeGlass {
    id: root
    property QtObject model
    radius: 16
    implicitWidth: 340
    implicitHeight: 92

    Column {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 8
        Row {
            width: parent.width
            spacing: 8
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "key.fill"
                color: Qt.rgba(1, 1, 1, 0.8)
                Accessible.ignored: true
            }
            Text {
                objectName: "mailPairingQuestion"
                width: parent.width - x
                text: root.model.pairingQuestion
                textFormat: Text.PlainText
                font: CorvanaType.font("headline")
                color: "white"
                wrapMode: Text.WordWrap
            }
        }
        Text {
            objectName: "mailPairingNote"
            width: parent.width
            text: root.model.pairingNote
            textFormat: Text.PlainText
            font: CorvanaType.font("subheadline")
            color: Qt.rgba(1, 1, 1, 0.6)
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            Text {
                id: notNow
                objectName: "mailPairingNotNow"
                anchors.verticalCenter: parent.verticalCenter
                text: root.model.notNowLabel
                textFormat: Text.PlainText
                font: CorvanaType.font("callout")
                color: Qt.rgba(1, 1, 1, 0.7)
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.model.allow(false)
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.allow(false)
                }
            }
            Rectangle {
                objectName: "mailPairingAllow"
                implicitWidth: allowText.implicitWidth + 24
                implicitHeight: allowText.implicitHeight + 8
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.18)
                Accessible.role: Accessible.Button
                Accessible.name: allowText.text
                Accessible.onPressAction: root.model.allow(true)
                Text {
                    id: allowText
                    anchors.centerIn: parent
                    text: root.model.allowLabel
                    textFormat: Text.PlainText
                    font: root.styledFont("callout", Font.DemiBold)
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.allow(true)
                }
            }
        }
    }
}
