import QtQuick
import Orbly.Transcripts

// The 6-point dot beside the collapsed notch: a ring while paused.
Item {
    id: root
    objectName: "callTranscriptCollapsedGlyph"
    property var activity
    readonly property var model: CallTranscriptViews.collapsedGlyphOf(root.activity)
    readonly property bool hollow: model.hollow === true

    implicitWidth: 6
    implicitHeight: 6
    Accessible.role: Accessible.Graphic
    Accessible.name: model.accessibleName || ""

    Rectangle {
        objectName: "callTranscriptCollapsedDot"
        anchors.centerIn: parent
        // The 1.5-point ring is centred on the outline.
        width: root.hollow ? 7.5 : 6
        height: width
        radius: width / 2
        color: root.hollow ? "transparent" : CallTranscriptViews.transcriptRed
        border.width: root.hollow ? 1.5 : 0
        border.color: CallTranscriptViews.transcriptRed
    }
}
