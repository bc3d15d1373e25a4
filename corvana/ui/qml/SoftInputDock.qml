import QtQuick
import Corvana.UI

// A composer: the text field on top, a 28-point row of leading and trailing actions
// below, on a glass panel ("panel") or an inset well ("inset").
Item {
    id: root
    property string surface: "inset"
    property real radius: 18
    property alias text: field.text
    property alias placeholder: field.placeholder
    property alias field: field
    property alias leading: leadingRow.data
    property alias trailing: trailingRow.data
    signal submitted()

    readonly property bool dark: Corvana.dark
    readonly property bool reduceTransparency: Corvana.reduceTransparency

    implicitWidth: Math.max(field.implicitWidth + 12,
                            leadingRow.implicitWidth + 8 + trailingRow.implicitWidth) + 32
    implicitHeight: column.implicitHeight + 32

    SoftGlassPanelBackground {
        visible: root.surface === "panel"
        radius: root.radius
        elevation: "panel"
        material: "regular"
    }

    Item {
        objectName: "dockWell"
        anchors.fill: parent
        visible: root.surface === "inset"
        z: -1
        SoftShadowOnly {
            radius: root.radius
            cutout: false
            fillColor: root.reduceTransparency ? SoftGlass.surface(root.dark)
                       : Qt.rgba(1, 1, 1, root.dark ? 0.15 : 0.62)
            shadow: ({ visible: true,
                       contact: { opacity: root.dark ? 0.2 : 0.05, radius: 1, y: 1 },
                       ambient: { opacity: 0, radius: 0, y: 0 } })
        }
        SoftHairlineOverlay {
            radius: root.radius
            hairline: SoftGlass.hairline(root.reduceTransparency ? "solid" : "material",
                                         root.dark, Corvana.increasedContrast)
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        SoftDockTextField {
            id: field
            x: 6
            width: parent.width - 12
            onSubmitted: root.submitted()
        }
        Item {
            objectName: "dockActions"
            width: parent.width
            height: 28
            Row {
                id: leadingRow
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
            }
            Row {
                id: trailingRow
                spacing: 4
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
