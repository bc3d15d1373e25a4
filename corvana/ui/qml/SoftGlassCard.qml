import QtQuick
import Corvana.UI

// Content on an opaque card with a hairline and a tight shadow; never glass.
Item {
    id: root
    property real radius: 16
    // Negative: absent (no padding).
    property real padding: 12
    // Transparent: absent (the soft-glass surface colour).
    property color fill: "transparent"
    property string elevation: "card"
    default property alias content: holder.data

    readonly property bool dark: Corvana.dark
    readonly property real inset: Math.max(0, padding)

    implicitWidth: holder.childrenRect.width + 2 * inset
    implicitHeight: holder.childrenRect.height + 2 * inset

    SoftShadowOnly {
        objectName: "cardBody"
        radius: root.radius
        shadow: SoftGlass.shadow(root.elevation, root.dark)
        cutout: false
        fillColor: root.fill.a > 0 ? root.fill : SoftGlass.surface(root.dark)
    }
    SoftHairlineOverlay {
        radius: root.radius
        hairline: SoftGlass.hairline("solid", root.dark, Corvana.increasedContrast)
    }
    Item {
        id: holder
        x: root.inset
        y: root.inset
        width: root.width - 2 * root.inset
        height: root.height - 2 * root.inset
    }
}
