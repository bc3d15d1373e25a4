import QtQuick
import Corvana.UI
import Orbly.Home

// The cup in the right ear while keep-awake is on; nothing, and no room, while off.
Item {
    id: glyph
    property alias controls: controls

    KeepAwakeControls { id: controls }

    visible: controls.isOn
    width: visible ? symbol.implicitWidth : 0
    height: visible ? symbol.implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: controls.glyphLabel

    CorvanaSymbol {
        id: symbol
        objectName: "keepAwakeSymbol"
        anchors.centerIn: parent
        name: "cup.and.saucer.fill"
        pointSize: 9
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, controls.dimOpacity)
    }
}
