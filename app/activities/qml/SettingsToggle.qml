import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// One switch of a settings form: its label on the leading side, the switch on the
// trailing side, an optional help tooltip. `small` is the small control size. It shows
// `checked` and asks for the other value with `flipped`; the owner stores it, so the
// shown value always follows the stored one.
T.Switch {
    id: control
    property string toolTip: ""
    property bool small: false

    readonly property bool dark: Corvana.dark
    readonly property real trackWidth: small ? 28 : 34
    readonly property real trackHeight: small ? 16 : 20

    signal flipped(bool on)

    checkable: false
    onClicked: flipped(!checked)
    hoverEnabled: true
    spacing: 12
    implicitWidth: label.implicitWidth + spacing + trackWidth
    implicitHeight: Math.max(label.implicitHeight, trackHeight) + 4
    rightPadding: trackWidth + spacing
    opacity: enabled ? 1 : 0.45
    Accessible.name: text
    CorvanaToolTip { text: parent.toolTip; shown: parent.toolTip !== "" && parent.hovered; delay: 800 }

    contentItem: CorvanaText {
        id: label
        objectName: "toggleLabel"
        style: control.small ? "footnote" : "body"
        text: control.text
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }

    indicator: Rectangle {
        objectName: "toggleTrack"
        x: control.width - width
        y: (control.height - height) / 2
        width: control.trackWidth
        height: control.trackHeight
        radius: height / 2
        color: control.checked ? Corvana.colors.accent : SoftGlass.fill("track", control.dark, Corvana.increasedContrast)
        Behavior on color { ColorAnimation { duration: Corvana.reduceMotion ? 0 : 120 } }
        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x { NumberAnimation { duration: Corvana.reduceMotion ? 0 : 120 } }
        }
    }
}
