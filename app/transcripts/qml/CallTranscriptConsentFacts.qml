import QtQuick
import Corvana.UI

// Three short facts about consent, storage and deletion.
Column {
    id: facts
    property QtObject card
    property bool contrast: false

    spacing: 9

    Repeater {
        model: [
            {symbol: "person.2.wave.2", text: facts.card.text("Tell everyone on the call first. Laws on recording and transcribing calls vary by country and state; many require everyone's consent. When people are in different places, follow the strictest rule."), name: "factConsent"},
            {symbol: "lock.laptopcomputer", text: facts.card.storageFact, name: "factStorage"},
            {symbol: "trash", text: facts.card.text("Stop or delete at any time from the red dot by the notch. Settings › Calls deletes every transcript."), name: "factDeletion"}
        ]
        Row {
            required property var modelData
            width: facts.width
            spacing: 8
            CorvanaSymbol {
                width: 16
                name: modelData.symbol
                pointSize: 11
                color: Qt.rgba(1, 1, 1, facts.card.secondaryOpacity(facts.contrast))
                Accessible.ignored: true
                Component.onCompleted: font.weight = Font.DemiBold
            }
            Text {
                objectName: modelData.name
                width: parent.width - 24
                text: modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: CorvanaType.font("subheadline")
                color: Qt.rgba(1, 1, 1, 0.88)
                Component.onCompleted: font.weight = Font.Medium
            }
        }
    }
}
