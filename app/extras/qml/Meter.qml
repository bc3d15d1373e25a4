import QtQuick

// A bar: the track in the fill tone and the filled share in the colour the model chose.
Item {
    id: root
    // Clamped to 0…1 by the model.
    property real fraction: 0
    property color fillColor: "white"
    // The card model, for the tones.
    property QtObject tones

    Rectangle {
        objectName: "meterTrack"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, root.tones ? root.tones.fillTone : 0.045)
    }
    Rectangle {
        objectName: "meterFill"
        width: root.width * root.fraction
        height: parent.height
        radius: height / 2
        color: root.fillColor
    }
}
