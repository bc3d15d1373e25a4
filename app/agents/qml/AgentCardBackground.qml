import QtQuick

// Black rounded rectangle with a faint outline inside its edge; content goes on top.
Item {
    id: root
    property QtObject model
    property bool environmentContrast: false
    default property alias content: holder.data
    // What the card draws: the panel is cut to it where nothing blends clear pixels.
    readonly property Item surface: fill

    Rectangle {
        id: fill
        objectName: "agentCardFill"
        anchors.fill: parent
        radius: root.model.cornerRadius
        color: "black"
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    // Qt strokes the border inside the edge.
    Rectangle {
        objectName: "agentCardOutline"
        anchors.fill: parent
        radius: root.model.cornerRadius
        color: "transparent"
        border.width: root.model.borderWidth(root.environmentContrast, root.model.systemContrast)
        border.color: Qt.rgba(1, 1, 1, root.model.borderOpacity(root.environmentContrast, root.model.systemContrast))
    }
}
