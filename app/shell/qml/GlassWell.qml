import QtQuick
import Corvana.UI
import Orbly.Shell

// A recessed rounded panel behind grouped content: a faint fill behind, a faint outline
// drawn inside its edge over the content.
Item {
    id: well

    property real cornerRadius: 12
    property bool highlighted: false
    default property alias content: holder.data
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "glassWellFill"
        anchors.fill: parent
        radius: well.cornerRadius
        color: Qt.rgba(1, 1, 1, NotchLook.glassWellFill(well.highlighted, well.highContrast))
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    // Qt strokes a rectangle's border inside its edge, as the well wants.
    Rectangle {
        objectName: "glassWellOutline"
        anchors.fill: parent
        radius: well.cornerRadius
        color: "transparent"
        border.width: NotchLook.glassWellLineWidth(well.highContrast)
        border.color: Qt.rgba(1, 1, 1, NotchLook.glassWellOutline(well.highlighted, well.highContrast))
    }
}
