import QtQuick
import Corvana.UI

// The colour bar and the colour's text, in the notation it was copied in.
Column {
    id: root
    property color color: "transparent"
    property string text: ""

    spacing: 6

    Rectangle {
        objectName: "swatchBar"
        width: root.width
        height: 40
        radius: 6
        color: root.color
        border.color: Qt.rgba(1, 1, 1, 0.18)
        border.width: 0.5
        Accessible.ignored: true
    }
    Text {
        id: label
        objectName: "swatchText"
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        font: CorvanaType.font("monoSmall")
        color: Qt.rgba(1, 1, 1, 0.92)
        maximumLineCount: 1
        elide: Text.ElideRight
        Component.onCompleted: font.weight = Font.DemiBold
        HoverHandler { id: labelHover }
        CorvanaToolTip { text: root.text; shown: labelHover.hovered; delay: 0 }
    }
}
