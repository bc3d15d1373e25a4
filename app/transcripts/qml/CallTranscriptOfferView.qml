import QtQuick
import QtQuick.Layouts
import Corvana.UI

// The one-line offer to transcribe the call in progress.
RowLayout {
    id: view
    property QtObject card
    property bool contrast: false
    readonly property color secondary: Qt.rgba(1, 1, 1, card.secondaryOpacity(contrast))

    spacing: 10

    CorvanaSymbol {
        name: "text.bubble"
        pointSize: 16
        color: view.secondary
        Accessible.ignored: true
        Component.onCompleted: font.weight = Font.DemiBold
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "offerTitle"
            Layout.fillWidth: true
            text: view.card.text("Transcribe this call?")
            textFormat: Text.PlainText
            font: CorvanaType.font("headline")
            color: "white"
            elide: Text.ElideRight
        }
        Text {
            objectName: "offerCall"
            Layout.fillWidth: true
            text: view.card.callTitle
            textFormat: Text.PlainText
            font: CorvanaType.font("subheadline")
            color: view.secondary
            maximumLineCount: 1
            elide: Text.ElideRight
            Component.onCompleted: font.weight = Font.Medium
        }
    }
    Item {
        Layout.minimumWidth: 4
    }
    CardButton {
        objectName: "offerNotNow"
        title: view.card.text("Not now")
        onClicked: view.card.notNow()
    }
    CardButton {
        objectName: "offerStart"
        title: view.card.text("Start…")
        primary: true
        onClicked: view.card.openStart()
    }
}
