import QtQuick
import Corvana.UI

// What a glass panel draws behind its content, chosen anew from the environment: the
// translucent material (no platform glass exists here) or, with reduce transparency,
// the opaque canvas; the hairline over it in every kind.
Item {
    id: root
    property real radius: 28
    property string elevation: "panel"
    property string material: "regular"
    // Absent: transparent.
    property color tint: "transparent"
    property bool interactive: false

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property string kind: SoftGlass.surfaceKind(Corvana.reduceTransparency,
                                                         Corvana.allowsLiquidGlass)
    readonly property var hairline: SoftGlass.hairline(kind, dark, increasedContrast)
    readonly property var shadow: SoftGlass.shadow(elevation, dark)

    anchors.fill: parent
    z: -1

    SoftShadowOnly {
        objectName: "panelShadow"
        visible: root.kind === "material" ? root.shadow.visible : root.kind === "solid"
        radius: root.radius
        shadow: root.shadow
        cutout: root.kind === "material"
        fillColor: root.kind === "solid" ? SoftGlass.canvas(root.dark) : "transparent"
    }
    Rectangle {
        objectName: "panelMaterial"
        anchors.fill: parent
        visible: root.kind === "material"
        radius: root.radius
        color: SoftGlass.materialFill(root.material, root.dark)
    }
    Rectangle {
        objectName: "panelTint"
        anchors.fill: parent
        visible: root.kind === "material" && root.tint.a > 0
        radius: root.radius
        color: root.tint
        opacity: 0.08
    }
    SoftHairlineOverlay {
        objectName: "panelHairline"
        radius: root.radius
        hairline: root.hairline
    }
}
