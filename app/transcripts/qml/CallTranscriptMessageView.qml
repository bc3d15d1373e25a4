import QtQuick
import QtQuick.Layouts
import Corvana.UI

// A failure as the controller wrote it, with Close (and the settings page where the
// system has one for the missing permission, or Copy for a transcript kept in memory).
ColumnLayout {
    id: view
    property QtObject card
    property bool contrast: false

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        CorvanaSymbol {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.circle"
            pointSize: 13
            color: Qt.rgba(1.0, 0.62, 0.04, 1)
            Accessible.ignored: true
        }
        Text {
            objectName: "messageText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: view.card.failure
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: CorvanaType.font("callout")
            color: "white"
            Component.onCompleted: font.weight = Font.Medium
        }
    }
    Item {
        Layout.fillHeight: true
    }
    RowLayout {
        objectName: "messageButtons"
        Layout.fillWidth: true
        Item {
            Layout.fillWidth: true
        }
        CardButton {
            objectName: "messageCopyTranscript"
            visible: view.card.failureTranscriptID !== ""
            title: view.card.text("Copy transcript")
            onClicked: view.card.copyFailedTranscript()
        }
        CardButton {
            objectName: "messageOpenSettings"
            visible: view.card.showsOpenSettings
            title: view.card.text("Open System Settings")
            onClicked: view.card.openSettings()
        }
        CardButton {
            objectName: "messageClose"
            title: view.card.text("Close")
            primary: true
            onClicked: view.card.hide()
        }
    }
}
