import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Transcripts

// The elapsed time beside the ear's dot: ticks on whole seconds counted from the start,
// pauses included; frozen at a snapshot's date; empty once the transcript ended.
Text {
    id: root
    objectName: "callTranscriptEarValue"
    property var activity
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    property real drawnAt: CallTranscriptViews.now()
    readonly property real now: snapshot ? CallTranscriptViews.referenceSeconds(NotchLook.snapshotDate) : drawnAt
    readonly property bool ticking: tick.running

    text: CallTranscriptViews.earValueOf(root.activity, root.now)
    textFormat: Text.PlainText
    font: CorvanaType.font("sectionLabel", 1, true)
    color: NotchLook.white
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    onActivityChanged: drawnAt = CallTranscriptViews.now()

    Timer {
        id: tick
        objectName: "clockTick"
        running: CallTranscriptViews.clockTicks(root.activity, root.snapshot)
        repeat: false
        interval: CallTranscriptViews.nextTick(CallTranscriptViews.startedAt(root.activity), root.drawnAt)
        onTriggered: {
            root.drawnAt = CallTranscriptViews.now()
            restart()
        }
    }
}
