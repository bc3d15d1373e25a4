import QtQuick
import Corvana.UI

// Black rounded glass with a faint white edge drawn inside it; content goes on top,
// clipped to the shape.
Item {
    id: root
    property real radius: 16
    default property alias content: holder.data
    // What the glass draws: the panel is cut to it where nothing blends clear pixels.
    readonly property Item surface: fill

    // A type-scale style at another weight (a font is assigned whole in QML).
    function styledFont(style, weight, tabular) {
        return reweighted(CorvanaType.font(style, 1, tabular === true), weight, 0)
    }
    function reweighted(f, weight, spacing) {
        const spec = {family: f.family, weight: weight, letterSpacing: spacing}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: root.radius
        color: "black"
    }
    Item {
        id: holder
        anchors.fill: parent
        clip: true
    }
    // Qt strokes the border inside the edge.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }
}
