import QtQuick
import Corvana.UI

// The one-line track text the ears flash after a track change: the track's peek line,
// cut in the middle, as plain text.
Text {
    id: label
    objectName: "trackFlashLabel"
    // The peek line of the track to announce.
    property string line: ""

    text: line
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideMiddle
    color: "white"
    font: {
        const f = CorvanaType.font("subheadline")
        f.weight = Font.Medium
        return f
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Now playing %1").arg(line)
}
