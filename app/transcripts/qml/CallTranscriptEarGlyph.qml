import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.Transcripts

// The recording dot in the ear: filled, a ring while paused. A click shows or hides the
// transcript panel.
Item {
    id: root
    objectName: "callTranscriptEarGlyph"
    property var activity
    property real size: 18
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    readonly property var model: CallTranscriptViews.earGlyphOf(root.activity, root.snapshot)
    readonly property bool hollow: model.hollow === true

    implicitWidth: size
    implicitHeight: size

    HitZone.id: "ears.callTranscript"
    HitZone.presentation: "collapsed"
    HitZone.enabled: model.zoneEnabled === true

    Accessible.role: Accessible.Button
    Accessible.name: model.accessibleName || ""
    Accessible.description: model.accessibleHint || ""
    Accessible.onPressAction: CallTranscriptViews.togglePanel()

    Rectangle {
        objectName: "callTranscriptEarDot"
        anchors.centerIn: parent
        // The ring's 2-point stroke is centred on the circle's outline.
        readonly property real diameter: root.size / 2
        width: root.hollow ? diameter + 2 : diameter
        height: width
        radius: width / 2
        color: root.hollow ? "transparent" : CallTranscriptViews.transcriptRed
        border.width: root.hollow ? 2 : 0
        border.color: CallTranscriptViews.transcriptRed
        Accessible.ignored: true
    }

    MouseArea {
        objectName: "callTranscriptEarButton"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: CallTranscriptViews.togglePanel()
        CorvanaToolTip { text: root.model.tooltip || ""; shown: parent.containsMouse; delay: 0 }
    }
}
