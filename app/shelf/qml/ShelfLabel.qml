import QtQuick
import Corvana.UI

// A short label of the shelf (a tile's text, a well's title): one line, shrinking down to
// 0.85 of its size; a text too long even then takes a second line at that size rather
// than being cut ("Show in File Manager", "Move to" and a folder's name).
CorvanaText {
    id: label
    readonly property bool wraps: narrowest.advanceWidth > width + 0.5
    // How a one-line text too long is cut; a two-line one is cut at its end.
    property int oneLineElide: Text.ElideRight

    scale: wraps ? 0.85 : 1
    elide: wraps ? Text.ElideRight : oneLineElide
    wrapMode: wraps ? Text.WordWrap : Text.NoWrap
    maximumLineCount: wraps ? 2 : 1
    fontSizeMode: wraps ? Text.FixedSize : Text.HorizontalFit
    minimumPixelSize: Math.max(1, Math.floor(font.pixelSize * 0.85))

    TextMetrics {
        id: narrowest
        font: CorvanaType.font(label.style, 0.85, label.tabularDigits)
        text: label.text
    }
}
