import QtQuick
import Corvana.UI

// The notch surface in its panel: the collapsed pill or strip, and the opened panel's
// frame, drawn where the view model places the surface. The panel is transparent
// around it and always dark.
Item {
    id: root

    required property QtObject viewModel
    // The short-lived requests of the notch actions: a message in place of a peek, a
    // pulse, a focus request.
    property QtObject overlay: null

    Corvana.dark: true

    Rectangle {
        id: surface
        objectName: "notchSurface"

        readonly property rect area: root.viewModel.surface
        readonly property bool collapsedPill: root.viewModel.isPill
                                              && root.viewModel.presentation === "collapsed"

        visible: root.viewModel.hasGeometry && area.width > 0 && area.height > 0
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        color: "black"
        antialiasing: true
        radius: collapsedPill ? height / 2 : Math.min(18, height / 2)

        // A notch hangs from the top edge: square top corners.
        Rectangle {
            objectName: "notchTopEdge"
            visible: !root.viewModel.isPill
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Math.min(parent.radius, parent.height)
            color: parent.color
        }
    }
}
