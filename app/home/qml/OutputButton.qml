import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell

// The speaker button that opens the output list, showing the current output's kind.
Controls.AbstractButton {
    id: button
    property var button: ({})
    width: 24; height: 22
    hoverEnabled: true
    Accessible.name: qsTr("Audio Output")
    Accessible.description: button.button.accessibleValue !== undefined ? button.button.accessibleValue : ""
    CorvanaToolTip { text: button.button.tooltip !== undefined ? button.button.tooltip : ""; shown: parent.hovered; delay: 0 }
    contentItem: CorvanaSymbol {
        name: button.button.symbol !== undefined ? button.button.symbol : "speaker.wave.2.fill"
        pointSize: 12
        color: button.button.open === true ? NotchLook.accent : "white"
    }
}
