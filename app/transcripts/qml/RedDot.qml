import QtQuick

// The small mark of a running transcript: filled, or a ring while paused. It never blinks.
Item {
    id: dot
    property bool hollow: false
    // The transcript red, shared by every recording mark of the feature.
    readonly property color transcriptRed: Qt.rgba(1.0, 0.27, 0.23, 1)

    implicitWidth: 8
    implicitHeight: 8
    Accessible.ignored: true

    Rectangle {
        objectName: "redDotShape"
        // The ring's stroke is centred on the outline.
        anchors.fill: parent
        anchors.margins: dot.hollow ? -0.75 : 0
        radius: width / 2
        color: dot.hollow ? "transparent" : dot.transcriptRed
        border.width: dot.hollow ? 1.5 : 0
        border.color: dot.transcriptRed
    }
}
