import QtQuick
import Corvana.UI

// A system symbol drawn from the icon font. An unknown name draws nothing and leaves
// `known` false, so callers can fall back.
Text {
    id: root
    property string name: ""
    property real pointSize: 13
    readonly property bool known: CorvanaSymbols.contains(name)

    // Icon glyphs fill about 5/6 of their em box; this size matches a text line's
    // symbol of pointSize.
    font.family: CorvanaSymbols.fontFamily
    font.pixelSize: Math.round(pointSize * 1.25)
    text: CorvanaSymbols.glyph(name)
    color: Corvana.colors.text
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
