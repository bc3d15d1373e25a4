import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI

// One stepper of a settings form: the title on the leading side, the value in monospaced
// digits and the minus and plus buttons on the trailing side. It asks for a step with
// `incremented` and `decremented`; the owner stores the value, so the shown one always
// follows the stored one.
RowLayout {
    id: row
    property string text: ""
    property string valueText: ""
    property bool canIncrement: true
    property bool canDecrement: true
    signal incremented()
    signal decremented()

    spacing: 12
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.SpinBox
    Accessible.name: row.text
    Accessible.description: row.valueText
    Accessible.onIncreaseAction: if (row.canIncrement) row.incremented()
    Accessible.onDecreaseAction: if (row.canDecrement) row.decremented()

    CorvanaText {
        objectName: "stepperLabel"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: row.text
        wrapMode: Text.Wrap
    }
    CorvanaText {
        objectName: "stepperValue"
        Layout.alignment: Qt.AlignVCenter
        font: CorvanaType.font("body", 1, true)
        text: row.valueText
    }
    Row {
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        Repeater {
            model: [{ "up": false, "symbol": "minus" }, { "up": true, "symbol": "plus" }]
            Controls.AbstractButton {
                required property var modelData
                objectName: row.objectName + (modelData.up ? "_plus" : "_minus")
                width: 24
                height: 20
                enabled: modelData.up ? row.canIncrement : row.canDecrement
                Accessible.ignored: true
                onClicked: modelData.up ? row.incremented() : row.decremented()
                background: Rectangle {
                    radius: 3
                    color: SoftGlass.fill("rest", Corvana.dark, Corvana.increasedContrast)
                }
                contentItem: CorvanaSymbol {
                    name: parent.modelData.symbol
                    pointSize: 10
                    opacity: parent.enabled ? 1 : 0.35
                }
            }
        }
    }
}
