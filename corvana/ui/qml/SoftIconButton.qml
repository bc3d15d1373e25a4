import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The soft-glass icon button: a symbol in a circle (or a rounded square with a
// corner radius) that fills quietly under the pointer.
T.AbstractButton {
    id: control
    property string symbol: ""
    property real diameter: 28
    // Negative: absent (a circle).
    property real cornerRadius: -1
    property bool showsRestingFill: false
    property string toolTip: ""

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool hovering: hovered && enabled
    readonly property string fillRole: pressed ? "pressed" : hovering ? "hover"
                                       : showsRestingFill ? "rest" : ""
    readonly property var pressAnimation: reduceMotion ? SoftGlass.easeInOut(0.15)
                                          : pressed ? SoftGlass.easeOut(0.12)
                                          : SoftGlass.spring(0.35, 0.75)

    hoverEnabled: true
    implicitWidth: diameter
    implicitHeight: diameter
    scale: pressed ? SoftGlass.pressScale(reduceMotion) : 1
    opacity: enabled ? 1 : 0.4
    Accessible.name: text
    CorvanaToolTip { text: parent.toolTip; shown: parent.toolTip !== "" && parent.hovering; delay: 800 }

    Behavior on scale {
        NumberAnimation {
            duration: control.pressAnimation.duration
            easing: control.pressAnimation.easing
        }
    }

    contentItem: CorvanaSymbol {
        objectName: "iconGlyph"
        name: control.symbol
        pointSize: SoftGlass.size.glyph
        font.weight: Font.DemiBold
        color: SoftGlass.contrast(control.dark, (control.hovering || control.pressed) ? 0.88
                                  : control.increasedContrast ? 0.75 : 0.55)
    }

    background: Rectangle {
        objectName: "iconFill"
        radius: control.cornerRadius >= 0 ? control.cornerRadius : width / 2
        visible: control.fillRole !== ""
        color: control.fillRole !== ""
               ? SoftGlass.fill(control.fillRole, control.dark, control.increasedContrast)
               : "transparent"
    }
}
