import QtQuick
import Corvana.UI

// Content on a soft-glass panel; sized by its content.
Item {
    id: root
    property real radius: 28
    property string elevation: "panel"
    property string material: "regular"
    property color tint: "transparent"
    property bool interactive: false
    default property alias content: holder.data
    readonly property string kind: background.kind

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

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
