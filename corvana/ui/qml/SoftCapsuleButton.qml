import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The soft-glass capsule button: prominence primary, accent or secondary; size small,
// regular or large; an optional keycap after the label.
T.AbstractButton {
    id: control
    property string prominence: "primary"
    property string size: "regular"
    property string keycap: ""

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var metrics: SoftGlass.capsuleSize(size)
    // A disabled button never shows hover.
    readonly property bool hovering: hovered && enabled
    readonly property color fillColor: {
        if (prominence === "primary")
            return hovering ? SoftGlass.inkHover(dark) : SoftGlass.ink(dark)
        if (prominence === "accent") {
            const t = Corvana.tint
            const lift = hovering ? 0.05 : 0
            return Qt.rgba(Math.min(1, t.r + lift), Math.min(1, t.g + lift),
                           Math.min(1, t.b + lift), t.a)
        }
        return SoftGlass.fill(pressed ? "pressed" : hovering ? "hover" : "rest", dark,
                              increasedContrast)
    }
    readonly property color foreground: {
        if (prominence === "primary")
            return dark ? Qt.rgba(21 / 255, 21 / 255, 21 / 255, 1) : "white"
        if (prominence === "accent")
            return Qt.rgba(1, 1, 1, 0.95)
        return SoftGlass.contrast(dark, hovering ? 0.75 : 0.55)
    }
    readonly property var pressAnimation: reduceMotion ? SoftGlass.easeInOut(0.15)
                                          : pressed ? SoftGlass.easeOut(0.12)
                                          : SoftGlass.spring(0.35, 0.75)

    hoverEnabled: true
    implicitWidth: label.implicitWidth + 2 * metrics.padding
    implicitHeight: metrics.height
    scale: pressed ? SoftGlass.pressScale(reduceMotion) : 1
    opacity: !enabled ? 0.45 : (pressed && reduceMotion ? 0.8 : 1)
    Accessible.name: text

    Behavior on scale {
        NumberAnimation {
            duration: control.pressAnimation.duration
            easing: control.pressAnimation.easing
        }
    }

    contentItem: Item {
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6
            Text {
                objectName: "capsuleLabel"
                text: control.text
                color: control.foreground
                font: CorvanaType.systemFont(control.metrics.textSize,
                                             control.prominence === "secondary" ? "regular" : "medium")
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
            SoftKeycap {
                visible: control.keycap !== ""
                symbol: control.keycap
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Item {
        SoftShadowOnly {
            objectName: "capsuleFill"
            radius: height / 2
            cutout: false
            fillColor: control.fillColor
            shadow: control.prominence === "primary"
                    ? { visible: true,
                        contact: { opacity: control.dark ? 0.3 : 0.12, radius: 1.5, y: 1 },
                        ambient: { opacity: control.dark ? 0.3 : 0.1, radius: 6, y: 5 } }
                    : control.prominence === "accent"
                    ? { visible: true,
                        contact: { opacity: control.dark ? 0.3 : 0.1, radius: 1.5, y: 1 },
                        ambient: { opacity: control.dark ? 0.3 : 0.08, radius: 6, y: 5 } }
                    : SoftGlass.shadow("flat", control.dark)
        }
        CorvanaStroke {
            objectName: "capsuleBorder"
            anchors.fill: parent
            visible: control.prominence === "secondary" && control.increasedContrast
            cornerRadius: height / 2
            lineWidth: 1
            color: SoftGlass.contrast(control.dark, control.dark ? 0.28 : 0.22)
        }
    }
}
