import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf
import Orbly.App

// A small tile of the quick-actions column: a symbol and a short text on a glass well.
Item {
    id: tile
    property string symbol: ""
    property string text: ""
    property string help: ""
    readonly property bool contrast: NotchLook.increaseContrast
    signal clicked()

    implicitHeight: row.implicitHeight + 10
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: help
    Accessible.onPressAction: if (enabled) clicked()

    GlassWell {
        anchors.fill: parent
        cornerRadius: 7
        highlighted: false
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 7
        anchors.rightMargin: 7
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 4
        CorvanaSymbol {
            Layout.preferredWidth: 12
            name: tile.symbol
            pointSize: 9.5
            font.weight: Font.DemiBold
            color: "white"
        }
        ShelfLabel {
            objectName: "tileText"
            Layout.fillWidth: true
            style: "caption"
            color: "white"
            text: tile.text
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: if (tile.enabled) tile.clicked() }
    CorvanaToolTip { text: tile.help; shown: hover.hovered }
}
