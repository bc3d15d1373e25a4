import QtQuick
import Corvana.UI

// A keyboard-shortcut hint after a label; not read by accessibility.
Text {
    property string symbol: ""
    text: symbol
    font: CorvanaType.systemFont(SoftGlass.typography.keycap, "regular")
    opacity: 0.55
    textFormat: Text.PlainText
    Accessible.ignored: true
}
