import QtQuick
import Corvana.UI

// A label with a small icon: the icon in the secondary tone, then the title as it is.
Row {
    id: root
    property string symbol: ""
    property string title: ""
    property font font: CorvanaType.font("caption")
    property color color: "white"
    // The card model, for the tones.
    property QtObject tones

    spacing: 2

    CorvanaSymbol {
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        pointSize: 9
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, root.tones ? root.tones.secondaryTone : 0.32)
        Accessible.ignored: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        font: root.font
        color: root.color
    }
}
