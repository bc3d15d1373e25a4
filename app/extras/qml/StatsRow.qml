import QtQuick
import Corvana.UI

// One statistic: its title and value on a line, a bar below, dimmed when the value is missing.
Column {
    id: root
    // {title, value, fraction, present, color}
    property var row: ({})
    // The card model, for the tones.
    property QtObject tones

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: root.row.title || ""
    Accessible.description: root.row.value || ""

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    Item {
        width: root.width
        implicitHeight: Math.max(titleText.implicitHeight, valueText.implicitHeight)
        height: implicitHeight
        Text {
            id: titleText
            objectName: "statsRowTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.title || ""
            textFormat: Text.PlainText
            font: root.reweighted(CorvanaType.font("subheadline"), Font.Medium)
            color: Qt.rgba(1, 1, 1, root.tones ? root.tones.primaryTone : 0.56)
            Accessible.ignored: true
        }
        Text {
            id: valueText
            objectName: "statsRowValue"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: root.row.value || ""
            textFormat: Text.PlainText
            font: root.reweighted(CorvanaType.font("subheadline", 1, true), Font.Medium)
            color: "white"
            Accessible.ignored: true
        }
    }
    Meter {
        objectName: "statsRowMeter"
        width: root.width
        height: 4
        fraction: root.row.fraction || 0
        fillColor: root.row.color || "white"
        opacity: root.row.present ? 1 : 0.4
        tones: root.tones
    }
}
