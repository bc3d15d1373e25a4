import QtQuick
import Corvana.UI

// Content on a soft-glass panel, sized by its content as a pane is: by the largest
// implicit size among the content items (an item's own size when it has none). Positions
// do not count, so content centred in the panel or filling it never feeds back into the
// panel's size; place content with anchors and margins, or give the panel a size.
Item {
    id: root
    property real radius: 28
    property string elevation: "panel"
    property string material: "regular"
    property color tint: "transparent"
    property bool interactive: false
    default property alias content: holder.data
    readonly property string kind: background.kind

    implicitWidth: contentExtent(true)
    implicitHeight: contentExtent(false)

    function contentExtent(horizontal) {
        let extent = 0
        for (let i = 0; i < holder.children.length; ++i) {
            const item = holder.children[i]
            const implicit = horizontal ? item.implicitWidth : item.implicitHeight
            extent = Math.max(extent, implicit > 0 ? implicit : (horizontal ? item.width : item.height))
        }
        return extent
    }

    SoftGlassPanelBackground {
        id: background
        radius: root.radius
        elevation: root.elevation
        material: root.material
        tint: root.tint
        interactive: root.interactive
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
