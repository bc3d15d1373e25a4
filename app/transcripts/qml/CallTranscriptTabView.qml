import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Transcripts

// The call-notes panel's Transcript tab: the transcript card while a transcript runs or a
// failure shows, else a page that explains the feature and offers to start.
Item {
    id: root
    objectName: "callTranscriptTabView"
    // The tab's host hands no properties: the app's model comes from the views' singleton.
    property QtObject model: CallTranscriptViews.model
    readonly property bool contrast: NotchLook.increaseContrast

    Corvana.dark: true

    CallTranscriptTab {
        id: tab
        model: root.model
    }

    Loader {
        objectName: "callTranscriptTabCardLoader"
        anchors.fill: parent
        anchors.margins: 8
        active: tab.showsCard && tab.card !== null
        sourceComponent: CallTranscriptCardView {
            objectName: "callTranscriptTabCard"
            card: tab.card
        }
    }

    ColumnLayout {
        objectName: "callTranscriptTabIdle"
        visible: !tab.showsCard
        anchors.centerIn: parent
        width: Math.max(0, parent.width - 40)
        spacing: 12

        CorvanaSymbol {
            Layout.alignment: Qt.AlignHCenter
            name: "text.bubble"
            pointSize: 22
            color: Qt.rgba(1, 1, 1, tab.card ? tab.card.secondaryOpacity(root.contrast) : 0.56)
            Accessible.ignored: true
        }
        Text {
            objectName: "callTranscriptTabText"
            Layout.fillWidth: true
            text: tab.idleText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: CorvanaType.font("callout")
            color: Qt.rgba(1, 1, 1, tab.card ? tab.card.secondaryOpacity(root.contrast) : 0.56)
        }
        CardButton {
            objectName: "callTranscriptTabStart"
            Layout.alignment: Qt.AlignHCenter
            visible: tab.showsStart
            enabled: tab.canStart
            opacity: tab.startOpacity
            primary: true
            title: tab.startTitle
            onClicked: tab.openStart()
        }
    }
}
