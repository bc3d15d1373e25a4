import QtQuick
import Corvana.UI

// Text in one style of the type scale: font, tracking and the row's line height.
Text {
    id: root
    property string style: "body"
    property real scale: 1
    property bool tabularDigits: false

    font: CorvanaType.font(style, scale, tabularDigits)
    lineHeightMode: Text.FixedHeight
    lineHeight: CorvanaType.lineHeight(style, scale)
    color: Corvana.colors.text
    textFormat: Text.PlainText
}
