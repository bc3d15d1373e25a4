import QtQuick
import QtQuick.Layouts
import Corvana.UI

// Shown once before the first confirmation.
ColumnLayout {
    id: view
    property QtObject card
    property bool contrast: false

    spacing: 10

    Text {
        objectName: "explainerTitle"
        Layout.fillWidth: true
        text: view.card.text("Before you transcribe a call")
        textFormat: Text.PlainText
        font: CorvanaType.font("headline")
        color: "white"
        wrapMode: Text.Wrap
    }
    CallTranscriptConsentFacts {
        Layout.fillWidth: true
        card: view.card
        contrast: view.contrast
    }
    Item {
        Layout.fillHeight: true
    }
    RowLayout {
        Layout.fillWidth: true
        Item {
            Layout.fillWidth: true
        }
        CardButton {
            objectName: "explainerCancel"
            title: view.card.text("Cancel")
            onClicked: view.card.cancelStart()
        }
        CardButton {
            objectName: "explainerContinue"
            title: view.card.text("Continue")
            primary: true
            onClicked: view.card.continueExplainer()
        }
    }
}
