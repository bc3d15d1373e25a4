import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI

// A titled picker of a rule's style or type: the Automatic option first (value -1), then
// one option per value (0…).
Row {
    id: picker
    property string title: ""
    property var options: []
    property int value: -1
    signal picked(int value)

    spacing: 6

    CorvanaText {
        anchors.verticalCenter: parent.verticalCenter
        style: "footnote"
        text: picker.title
    }
    Controls.ComboBox {
        id: box
        objectName: picker.objectName + "Box"
        font: CorvanaType.font("footnote", 1, false)
        model: picker.options
        currentIndex: picker.value + 1
        implicitContentWidthPolicy: Controls.ComboBox.WidestText
        Accessible.name: picker.title
        onActivated: function(index) { picker.picked(index - 1) }
    }
}
