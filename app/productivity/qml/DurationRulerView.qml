import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// The duration ruler: the minutes above a strip of minute ticks that slides under a fixed
// centre mark, on a well. Scrolling and dragging anywhere on it go to the ruler's model
// through the input laid over it, which is also what assistive technologies see.
Item {
    id: view
    objectName: "durationRuler"

    property QtObject ruler: null
    property bool highContrast: false

    implicitHeight: well.height
    onRulerChanged: if (ruler) ruler.appear()

    GlassWell {
        id: well
        width: parent.width
        height: stack.implicitHeight + 8
        cornerRadius: 8

        Column {
            id: stack
            y: 4
            width: well.width
            spacing: 2
            Accessible.ignored: true

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 3
                CorvanaText {
                    id: value
                    objectName: "rulerValue"
                    text: view.ruler ? String(view.ruler.shownMinutes) : ""
                    style: "title2"
                    tabularDigits: true
                    color: "white"
                }
                CorvanaText {
                    objectName: "rulerUnit"
                    anchors.baseline: value.baseline
                    text: CorvanaKit.localized("min")
                    style: "caption"
                    color: Qt.rgba(1, 1, 1, view.highContrast ? 0.8 : 0.56)
                }
            }
            DurationTicks {
                objectName: "rulerTicks"
                x: 6
                width: parent.width - 12
                height: 14
                minutes: view.ruler ? view.ruler.shownMinutes : 1
                spacing: view.ruler ? view.ruler.spacing : 6
                accent: NotchLook.accent
            }
        }
    }

    DurationRulerInput {
        id: input
        objectName: "rulerInput"
        anchors.fill: well
        model: view.ruler
        Accessible.role: Accessible.Slider
        Accessible.name: view.ruler ? view.ruler.accessibleName : ""
        HoverHandler { id: hover }
        CorvanaToolTip { text: view.ruler ? view.ruler.help : ""; shown: hover.hovered; delay: 800 }
    }
}
