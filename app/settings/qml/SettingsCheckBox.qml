import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// A small checkbox of a settings row: a box and its label. It shows `checked` and asks
// for the other value with `flipped`; the owner stores it, so the shown value always
// follows the stored one.
T.CheckBox {
    id: control
    signal flipped(bool on)

    checkable: false
    onClicked: flipped(!checked)
    hoverEnabled: true
    spacing: 5
    padding: 0
    implicitWidth: indicator.width + spacing + label.implicitWidth
    implicitHeight: Math.max(indicator.height, label.implicitHeight)
    leftPadding: indicator.width + spacing
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked

    indicator: Rectangle {
        objectName: "checkBox"
        y: (control.height - height) / 2
        width: 13
        height: 13
        radius: 3
        color: control.checked ? Corvana.colors.accent : "transparent"
        border.width: control.checked ? 0 : 1
        border.color: Corvana.colors.textTertiary
        CorvanaSymbol {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            pointSize: 8
            color: "black"
        }
    }
    contentItem: CorvanaText {
        id: label
        style: "footnote"
        text: control.text
        verticalAlignment: Text.AlignVCenter
    }
}
