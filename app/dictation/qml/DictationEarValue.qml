import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The run's clock in the ear: ticks on whole seconds counted from the run's start while
// it listens, stops while it finishes, shows the snapshot's date in a snapshot and is
// empty once the run ended.
Text {
    id: root
    objectName: "dictationEarValue"
    property var activity
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    // The time last drawn; a new phase draws at the current time.
    property real drawnAt: DictationViews.now()
    readonly property real now: snapshot ? DictationViews.referenceSeconds(NotchLook.snapshotDate) : drawnAt
    readonly property var model: DictationViews.earValueOf(root.activity, root.now, NotchLook.increaseContrast)
    readonly property bool ticking: tick.running

    text: model.text || ""
    textFormat: Text.PlainText
    font: CorvanaType.font("sectionLabel", 1, true)
    color: model.color || NotchLook.white
    Accessible.role: Accessible.StaticText
    Accessible.name: model.accessibleName || ""
    Accessible.description: text

    onActivityChanged: drawnAt = DictationViews.now()

    Timer {
        id: tick
        objectName: "clockTick"
        running: DictationViews.clockTicks(root.activity, root.snapshot)
        repeat: false
        interval: DictationViews.nextTick(DictationViews.startedAt(root.activity), root.drawnAt)
        onTriggered: {
            root.drawnAt = DictationViews.now()
            restart()
        }
    }
}
