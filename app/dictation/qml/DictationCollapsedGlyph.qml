import QtQuick
import Corvana.UI
import Orbly.Dictation

// The dictation's collapsed glyph: a waveform in the accent colour, in every phase.
CorvanaSymbol {
    id: root
    objectName: "dictationCollapsedGlyph"
    property var activity
    property real size: 9
    readonly property var model: DictationViews.collapsedGlyphOf()
    name: model.symbol
    pointSize: root.size
    color: model.color
    Accessible.ignored: false
    Accessible.role: Accessible.Graphic
    Accessible.name: model.accessibleName
}
