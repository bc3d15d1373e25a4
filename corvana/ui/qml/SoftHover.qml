import QtQuick
import Corvana.UI

// Under the pointer: a slight lift ("lift"), a quiet fill ("fill") or both
// ("liftAndFill"). Sized by its content.
Item {
    id: root
    property string effect: "lift"
    property real liftScale: 1.02
    property real fillRadius: 0
    property bool isEnabled: true
    default property alias content: holder.data

    readonly property bool dark: Corvana.dark
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool active: hover.hovered && isEnabled
    readonly property var animation: reduceMotion ? SoftGlass.easeInOut(0.15)
                                     : SoftGlass.spring(0.35, 0.75)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    scale: active ? SoftGlass.hoverScale(effect === "fill" ? 1 : liftScale, reduceMotion) : 1

    Behavior on scale {
        NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
    }

    HoverHandler { id: hover }

    Rectangle {
        objectName: "hoverFill"
        anchors.fill: parent
        visible: root.effect !== "lift"
        radius: root.fillRadius
        color: SoftGlass.fill("hover", root.dark, Corvana.increasedContrast)
        opacity: root.active ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
