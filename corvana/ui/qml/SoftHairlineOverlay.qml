import QtQuick
import Corvana.UI

// An edge line just inside (inner) and just outside (outer) a rounded shape; an absent
// colour draws nothing. Ignores the pointer and accessibility.
Item {
    id: root
    property real radius: 0
    // As SoftGlass.hairline() gives it: {width, hasInner, inner, hasOuter, outer}.
    property var hairline: ({ width: 0, hasInner: false, hasOuter: false })

    anchors.fill: parent
    enabled: false
    Accessible.ignored: true

    CorvanaStroke {
        anchors.fill: parent
        visible: root.hairline.hasInner
        cornerRadius: root.radius
        lineWidth: root.hairline.width
        color: root.hairline.hasInner ? root.hairline.inner : "transparent"
    }
    CorvanaStroke {
        x: -root.hairline.width
        y: -root.hairline.width
        width: parent.width + 2 * root.hairline.width
        height: parent.height + 2 * root.hairline.width
        visible: root.hairline.hasOuter
        cornerRadius: root.radius + root.hairline.width
        lineWidth: root.hairline.width
        color: root.hairline.hasOuter ? root.hairline.outer : "transparent"
    }
}
