import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The live card's content: the waveform symbol and the recognised text so far, the
// settled part in white and the part still being recognised dimmer, at most two lines
// cut at the head; "Listening…" while there is none yet.
Item {
    id: root
    objectName: "dictationLiveTextBody"
    property QtObject live: null
    property bool increaseContrast: false
    readonly property string finalText: live ? live.finalText : ""
    readonly property string volatileText: live ? live.volatileText : ""
    readonly property bool empty: finalText === "" && volatileText === ""

    Accessible.role: Accessible.StaticText
    Accessible.name: DictationViews.text("Live dictation text")
    Accessible.description: DictationViews.liveTextValue(finalText, volatileText)

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        CorvanaSymbol {
            id: symbol
            objectName: "liveTextSymbol"
            name: "waveform"
            pointSize: 12
            color: NotchLook.accent
            y: 2
            Accessible.ignored: true
        }
        Item {
            width: row.width - symbol.width - row.spacing
            height: root.empty ? placeholder.implicitHeight : text.implicitHeight

            Text {
                id: placeholder
                objectName: "liveTextPlaceholder"
                visible: root.empty
                width: parent.width
                text: DictationViews.text("Listening…")
                textFormat: Text.PlainText
                font: CorvanaType.font("body")
                color: Qt.rgba(1, 1, 1, root.increaseContrast ? 0.6 : 0.32)
                Accessible.ignored: true
            }
            DictationLiveText {
                id: text
                objectName: "liveText"
                visible: !root.empty
                width: parent.width
                height: implicitHeight
                finalText: root.finalText
                volatileText: root.volatileText
                truncated: root.live ? root.live.truncated : false
                maximumLineCount: 2
                font: CorvanaType.font("body")
                color: NotchLook.white
                volatileColor: Qt.rgba(1, 1, 1, root.increaseContrast ? 0.8 : 0.56)
            }
        }
    }
}
