import QtQuick
import Corvana.UI

// The kit's card: a white (dark: zinc) rounded surface with a hairline and a soft
// shadow; with `lifts` it rises 2 points and outlines itself under the pointer.
Item {
    id: root
    property bool lifts: false
    property real padding: 16
    default property alias content: holder.data

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool hovering: lifts && hover.hovered
    readonly property var animation: CorvanaKit.motion("quick")
    readonly property var shadowLayers: CorvanaKit.shadow(dark, true)

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    HoverHandler { id: hover; enabled: root.lifts }

    Item {
        id: body
        width: root.width
        height: root.height
        y: root.hovering && !root.reduceMotion ? -2 : 0
        Behavior on y {
            enabled: !root.reduceMotion
            NumberAnimation { duration: root.animation.duration; easing: root.animation.easing }
        }
        SoftShadowOnly {
            objectName: "cardFill"
            radius: 18
            cutout: false
            fillColor: CorvanaKit.surface(root.dark)
            shadow: ({ visible: true,
                       contact: { opacity: root.shadowLayers.contact.opacity, radius: 2, y: 1 },
                       ambient: { opacity: root.shadowLayers.ambient.opacity, radius: 32, y: 12 } })
        }
        CorvanaStroke {
            objectName: "cardBorder"
            anchors.fill: parent
            cornerRadius: 18
            lineWidth: root.increasedContrast ? 1 : 0.5
            color: root.hovering ? CorvanaKit.strongHairline(root.dark, root.increasedContrast)
                                 : CorvanaKit.hairline(root.dark, root.increasedContrast)
        }
        Item {
            id: holder
            x: root.padding
            y: root.padding
            width: root.width - 2 * root.padding
            height: root.height - 2 * root.padding
        }
    }
}
