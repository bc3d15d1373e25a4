import QtQuick
import Corvana.UI
import Orbly.Shell

// A small capsule that copies its value for the user to keep and shows a check mark for
// a moment; the card model keeps the mark.
Rectangle {
    id: root
    property string label: ""
    property string value: ""
    property bool mono: false
    property bool copied: false
    // The card model, for the tones and texts.
    property QtObject tones
    signal clicked()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: Qt.rgba(1, 1, 1, root.tones.fillTone)
    border.width: 0.5
    border.color: Qt.rgba(1, 1, 1, root.tones.hairlineTone)

    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.description: root.tones.copyLabel
    Accessible.onPressAction: root.clicked()

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "copyChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: root.reweighted(CorvanaType.font(root.mono ? "monoSmall" : "subheadline"), Font.Medium)
            color: "white"
            maximumLineCount: 1
        }
        CorvanaSymbol {
            objectName: "copyChipIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: root.copied ? "checkmark" : "doc.on.doc"
            pointSize: 9
            font.weight: Font.DemiBold
            color: root.copied ? NotchLook.accent : Qt.rgba(1, 1, 1, root.tones.secondaryTone)
            Accessible.ignored: true
        }
    }
    TapHandler {
        onTapped: root.clicked()
    }
    HoverHandler {
        id: hover
    }
    CorvanaToolTip {
        text: root.tones.copyLabel
        shown: hover.hovered
    }
}
