import QtQuick

// Level bars of a playing or paused track: rounded bars 3 pt wide, 2.5 pt apart, centred
// on the row's height; the heights come from the model.
Row {
    id: bars
    property var heights: []
    property color color: "white"
    spacing: 2.5
    Accessible.ignored: true
    Repeater {
        model: bars.heights
        Rectangle {
            width: 3
            height: modelData
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: bars.color
        }
    }
}
