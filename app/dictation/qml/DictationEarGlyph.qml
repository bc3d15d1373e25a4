import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The dictation's glyph in the ear: the recording dot and the live level bars, which lie
// flat and dim while the run finishes. A snapshot draws the sample bars, unanimated.
Item {
    id: root
    objectName: "dictationEarGlyph"
    property var activity
    property real size: 18
    readonly property QtObject live: DictationViews.live
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var model: DictationViews.earGlyphOf(root.activity, root.size, root.live ? root.live.bars : [],
                                                           root.reduceMotion, root.snapshot)
    readonly property var wave: model.wave || ({})
    readonly property var motion: SoftGlass.spring(0.18, 0.9)

    implicitWidth: row.implicitWidth
    implicitHeight: root.size

    Accessible.role: Accessible.Graphic
    Accessible.name: model.accessibleName || ""
    Accessible.description: model.accessibleValue || ""

    Row {
        id: row
        height: root.size
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        DictationRecordingDot {
            id: dot
            anchors.verticalCenter: parent.verticalCenter
            latched: root.model.dot ? root.model.dot.latched : false
            pulsing: root.model.dot ? root.model.dot.pulsing : false
            dimmed: root.model.dot ? root.model.dot.dimmed : false
        }
        // The ears' wave, each bar moving on its own spring.
        Row {
            id: bars
            objectName: "dictationBars"
            anchors.verticalCenter: parent.verticalCenter
            height: root.wave.height || 0
            spacing: root.wave.spacing || 0
            Accessible.ignored: true
            Repeater {
                model: root.model.count || 0
                Rectangle {
                    objectName: "dictationBar" + index
                    width: root.wave.barWidth
                    height: root.wave.heights ? root.wave.heights[index] : 0
                    radius: width / 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.wave.color
                    Behavior on height {
                        enabled: root.model.animated === true
                        NumberAnimation { duration: root.motion.duration; easing: root.motion.easing }
                    }
                }
            }
        }
    }
}
