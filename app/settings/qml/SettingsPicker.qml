import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI

// A labelled menu picker of a settings form. `options` are [{raw, title}]; it shows the
// option whose raw value is `current` and asks for another with `chosen`; the owner
// stores it, so the shown value always follows the stored one.
RowLayout {
    id: row
    property string text: ""
    property var options: []
    property string current: ""
    // The help shown while the pointer rests on the picker.
    property string toolTip: ""
    signal chosen(string raw)

    readonly property int currentIndex: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].raw === current)
                return i
        return -1
    }

    spacing: 12
    opacity: enabled ? 1 : 0.45

    CorvanaText {
        objectName: "pickerLabel"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: row.text
        wrapMode: Text.Wrap
    }
    Controls.ComboBox {
        id: box
        objectName: "pickerBox"
        Layout.alignment: Qt.AlignVCenter
        Accessible.name: row.text
        model: row.options.map(o => o.title)
        currentIndex: row.currentIndex
        font: CorvanaType.font("body")
        implicitContentWidthPolicy: Controls.ComboBox.WidestText
        hoverEnabled: true
        CorvanaToolTip { text: row.toolTip; shown: row.toolTip !== "" && parent.hovered; delay: 800 }
        onActivated: index => row.chosen(row.options[index].raw)
    }
}
