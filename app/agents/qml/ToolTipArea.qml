import QtQuick
import QtQuick.Controls.Basic

// The full text of a cut line as a tooltip while the pointer rests on its parent.
Item {
    id: area
    property string text: ""
    anchors.fill: parent
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && area.text.length > 0
    ToolTip.text: area.text
    ToolTip.delay: 600
}
