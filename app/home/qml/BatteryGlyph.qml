import QtQuick

// The drawn battery: a 25 × 12 outlined body with the level's fill inside (1.5 pt inset,
// 9 pt high) and a 2 × 4 terminal. Its size never changes.
Row {
    id: glyph
    objectName: "batteryGlyph"
    property real fillWidth: 1
    property color fillColor: "white"
    spacing: 1
    Accessible.ignored: true

    Item {
        width: 25
        height: 12
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            objectName: "batteryOutline"
            anchors.fill: parent
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.5)
        }
        Rectangle {
            objectName: "batteryFill"
            x: 1.5
            y: 1.5
            width: glyph.fillWidth
            height: 9
            radius: 1.5
            color: glyph.fillColor
        }
    }
    Rectangle {
        objectName: "batteryTerminal"
        anchors.verticalCenter: parent.verticalCenter
        width: 2
        height: 4
        radius: 1
        color: Qt.rgba(1, 1, 1, 0.5)
    }
}
