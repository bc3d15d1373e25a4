import QtQuick
import Corvana.UI

// A symbol of the welcome window in the theme's icon colour, centred in a square frame,
// on a rounded tile when the theme has one. The row it sits in carries the meaning.
Item {
    id: root
    property string systemImage: ""
    property real pointSize: 15
    property real size: 28
    readonly property var theme: CorvanaOnboarding.theme

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "iconTile"
        anchors.fill: parent
        visible: root.theme.hasIconTile
        radius: root.theme.iconTileRadius
        color: (Corvana.colors.revision, root.theme.color("iconTile", root))
    }
    CorvanaSymbol {
        objectName: "iconSymbol"
        anchors.centerIn: parent
        name: root.systemImage
        pointSize: root.pointSize
        color: (Corvana.colors.revision, Corvana.tint, root.theme.icon, root.theme.accent,
                root.theme.color("icon", root))
    }
}
