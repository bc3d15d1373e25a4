import QtQuick
import Corvana.UI

// The two-layer shadow of a rounded shape without its body: inside the shape stays
// fully transparent.
Item {
    id: root
    property real radius: 0
    // As SoftGlass.shadow() gives it.
    property var shadow: SoftGlass.shadow("flat", false)
    property bool cutout: true
    property color fillColor: "transparent"

    anchors.fill: parent
    enabled: false
    Accessible.ignored: true

    CorvanaShadow {
        id: painter
        x: -margin
        y: -margin
        width: root.width + 2 * margin
        height: root.height + 2 * margin
        cornerRadius: root.radius
        cutout: root.cutout
        fillColor: root.fillColor
        contactOpacity: root.shadow.contact.opacity
        contactRadius: root.shadow.contact.radius
        contactY: root.shadow.contact.y
        ambientOpacity: root.shadow.ambient.opacity
        ambientRadius: root.shadow.ambient.radius
        ambientY: root.shadow.ambient.y
    }
}
