import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The confirm card's content: whether a link may start dictation, with Cancel and Start.
Item {
    id: root
    objectName: "dictationConfirmBody"
    property bool hasAppName: false
    property string appName: ""
    property bool increaseContrast: false
    property bool reduceMotion: false
    signal start()
    signal cancel()

    Accessible.role: Accessible.Grouping

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            CorvanaSymbol {
                objectName: "confirmSymbol"
                name: "mic.fill"
                pointSize: 13
                color: NotchLook.accent
                Accessible.ignored: true
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "confirmTitle"
                    text: DictationViews.text("Start dictation?")
                    textFormat: Text.PlainText
                    font: CorvanaType.font("headline")
                    color: NotchLook.white
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "confirmSubtitle"
                    // The app's name comes from outside: plain text.
                    text: DictationViews.confirmSubtitle(root.hasAppName, root.appName)
                    textFormat: Text.PlainText
                    font: CorvanaType.font("subheadline")
                    color: Qt.rgba(1, 1, 1, root.increaseContrast ? 0.8 : 0.56)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            DictationCardCapsule {
                objectName: "cancelButton"
                text: DictationViews.text("Cancel")
                primary: false
                reduceMotion: root.reduceMotion
                onClicked: root.cancel()
            }
            DictationCardCapsule {
                objectName: "startButton"
                text: DictationViews.text("Start")
                primary: true
                reduceMotion: root.reduceMotion
                onClicked: root.start()
            }
        }
    }
}
