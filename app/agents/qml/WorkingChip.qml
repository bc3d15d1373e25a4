import QtQuick

// Agents at work: a teal dot and one line on a black capsule. Clicks pass through.
Item {
    id: root
    property QtObject model
    property bool environmentContrast: false

    implicitWidth: row.implicitWidth + 20
    implicitHeight: root.model.chipHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: root.model.chipText
    // What the chip draws: the panel is cut to it where nothing blends clear pixels.
    readonly property Item surface: capsule

    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: height / 2
        color: "black"
        border.width: root.model.borderWidth(root.environmentContrast, root.model.systemContrast)
        border.color: Qt.rgba(1, 1, 1, root.model.borderOpacity(root.environmentContrast, root.model.systemContrast))
    }
    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Rectangle {
            width: 5; height: 5; radius: 2.5
            anchors.verticalCenter: parent.verticalCenter
            color: root.model.teal
            Accessible.ignored: true
        }
        Text {
            objectName: "agentChipText"
            text: root.model.chipText
            textFormat: Text.PlainText
            font: root.model.font("subheadline", "medium")
            color: Qt.rgba(1, 1, 1, root.model.secondaryOpacity)
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
