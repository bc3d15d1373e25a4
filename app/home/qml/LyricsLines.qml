import QtQuick
import Corvana.UI
import Orbly.Shell

// The current and the next lyric line; a new pair moves in from below (or only fades
// with Reduce Motion). The lines and their timing come from the model.
Item {
    id: lyrics
    property QtObject lines
    property real secondaryOpacity: 0.56
    readonly property string key: lines ? lines.key : ""
    readonly property bool reduceMotion: Corvana.reduceMotion
    // Lines are cut at the view's edges, with room above for accents over capitals.
    readonly property real headroom: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Lyrics")

    Item {
        y: -lyrics.headroom
        width: parent.width
        height: parent.height + lyrics.headroom
        clip: true
    Column {
        id: stack
        y: lyrics.headroom
        width: parent.width
        spacing: 2
        CorvanaText {
            objectName: "lyricsCurrent"
            width: parent.width
            style: "callout"
            weight: Font.DemiBold
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            text: lyrics.lines ? lyrics.lines.current : "\u266A"
            HoverHandler { id: hover }
            CorvanaToolTip { text: lyrics.lines ? lyrics.lines.tooltip : ""; shown: hover.hovered && lyrics.lines && lyrics.lines.tooltip !== ""; delay: 0 }
        }
        CorvanaText {
            objectName: "lyricsNext"
            width: parent.width
            style: "subheadline"
            color: Qt.rgba(1, 1, 1, lyrics.secondaryOpacity)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: lyrics.lines ? lyrics.lines.next : ""
        }
    }
    }

    onKeyChanged: if (!NotchLook.hasSnapshotDate) move.restart()
    SequentialAnimation {
        id: move
        PropertyAction { target: stack; property: "y"; value: lyrics.headroom + (lyrics.reduceMotion ? 0 : stack.height / 2) }
        PropertyAction { target: stack; property: "opacity"; value: 0 }
        ParallelAnimation {
            NumberAnimation { target: stack; property: "y"; to: lyrics.headroom; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { target: stack; property: "opacity"; to: 1; duration: 250; easing.type: Easing.OutQuad }
        }
    }
}
