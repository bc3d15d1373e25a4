import QtQuick
import QtQuick.Shapes

// The CPU history: a white line through the points the model computes for this size.
Item {
    id: root
    // The statistics model.
    property QtObject stats
    readonly property var points: root.stats && root.width > 0 && root.height > 0
                                  ? (root.stats.history, root.stats.sparkline(root.width, root.height)) : []

    Accessible.ignored: true

    Shape {
        objectName: "sparklineShape"
        anchors.fill: parent
        visible: root.points.length >= 2
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.6)
            strokeWidth: 1
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline {
                path: root.points
            }
        }
    }
}
