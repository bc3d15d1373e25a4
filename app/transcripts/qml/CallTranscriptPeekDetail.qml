import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.App
import Orbly.Transcripts

// The peek's line: the state and, once the ended transcript is saved, Copy and Add to Shelf
// (Copy alone for one the store refused, kept in memory).
RowLayout {
    id: root
    objectName: "callTranscriptPeekDetail"
    property var activity
    // The width the peek offers.
    property real room: 1e9
    property int revision: 0
    readonly property var model: CallTranscriptViews.peekDetailOf(root.activity, root.revision)
    readonly property string transcriptID: model.transcriptID || ""

    spacing: 6
    width: Math.min(implicitWidth, room)
    Accessible.role: Accessible.Grouping

    Connections {
        target: CallTranscriptViews
        function onLastSavedChanged() { root.revision++ }
    }

    Text {
        objectName: "callTranscriptDetailText"
        text: root.model.text || ""
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font: CorvanaType.font("callout")
        color: NotchLook.white
        Layout.alignment: Qt.AlignVCenter
        Layout.maximumWidth: Math.max(0, root.room - (buttons.visible ? buttons.implicitWidth + 4 + 2 * root.spacing : 0))
        Component.onCompleted: font.weight = Font.DemiBold
    }
    Item {
        visible: buttons.visible
        Layout.fillWidth: true
        Layout.minimumWidth: 4
    }
    Row {
        id: buttons
        objectName: "callTranscriptPeekButtons"
        visible: root.transcriptID !== ""
        spacing: 4
        Layout.alignment: Qt.AlignVCenter
        HitZone.id: "peek.callTranscript"
        HitZone.presentation: "liveActivity"
        HitZone.enabled: visible
        PeekButton {
            objectName: "copyTranscriptButton"
            symbol: "doc.on.doc"
            label: root.model.copyLabel || ""
            onClicked: CallTranscriptViews.perform("copy", root.transcriptID)
        }
        PeekButton {
            objectName: "addTranscriptToShelfButton"
            visible: root.model.showsShelf !== false
            symbol: "tray.and.arrow.down"
            label: root.model.shelfLabel || ""
            onClicked: CallTranscriptViews.perform("shelf", root.transcriptID)
        }
    }
}
