import QtQuick
import Corvana.UI

// Text in one style of the type scale: font, tracking and the row's line height.
Text {
    id: root
    property string style: "body"
    property real scale: 1
    property bool tabularDigits: false
    // A Qt weight (Font.Medium, Font.DemiBold, …) in place of the style's; 0 keeps the
    // style's. Set this, never `font.weight`: in Qt 6.4 a grouped font value on an item
    // whose whole font is bound replaces that font, size and family included.
    property int weight: 0

    font: CorvanaType.font(style, scale, tabularDigits, weight)
    lineHeightMode: Text.FixedHeight
    lineHeight: CorvanaType.lineHeight(style, scale)
    color: Corvana.colors.text
    textFormat: Text.PlainText
}
