import QtQuick
import Corvana.UI

// A card's header: symbol, title, an optional note and the close button at the trailing
// edge, which keeps its place however long the title is.
Item {
    id: root
    property string symbol: ""
    property string title: ""
    property string trailing: ""
    // The card model, for the tones and texts.
    property QtObject tones
    signal close()

    implicitHeight: Math.max(closeButton.height, titleText.implicitHeight)

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    CorvanaSymbol {
        id: symbolGlyph
        objectName: "cardHeaderSymbol"
        anchors.verticalCenter: parent.verticalCenter
        name: root.symbol
        pointSize: 11
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, root.tones.primaryTone)
        Accessible.ignored: true
    }
    Text {
        id: titleText
        objectName: "cardHeaderTitle"
        anchors.verticalCenter: parent.verticalCenter
        x: symbolGlyph.width + 6
        width: Math.max(0, trailingText.x - 8 - x)
        text: root.title
        textFormat: Text.PlainText
        font: CorvanaType.font("sectionLabel")
        color: Qt.rgba(1, 1, 1, root.tones.primaryTone)
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    Text {
        id: trailingText
        objectName: "cardHeaderTrailing"
        anchors.verticalCenter: parent.verticalCenter
        x: closeButton.x - (visible ? width + 6 : 0)
        visible: root.trailing !== ""
        text: root.trailing
        textFormat: Text.PlainText
        font: root.reweighted(CorvanaType.font("subheadline"), Font.Medium)
        color: Qt.rgba(1, 1, 1, root.tones.secondaryTone)
        maximumLineCount: 1
    }
    Rectangle {
        id: closeButton
        objectName: "cardHeaderClose"
        anchors.verticalCenter: parent.verticalCenter
        x: root.width - width
        width: 18
        height: 18
        radius: 9
        color: Qt.rgba(1, 1, 1, root.tones.fillTone)
        Accessible.role: Accessible.Button
        Accessible.name: root.tones.closeLabel
        Accessible.onPressAction: root.close()

        CorvanaSymbol {
            anchors.centerIn: parent
            name: "xmark"
            pointSize: 9
            font.weight: Font.Bold
            color: Qt.rgba(1, 1, 1, root.tones.primaryTone)
        }
        TapHandler {
            onTapped: root.close()
        }
        HoverHandler {
            id: closeHover
        }
        CorvanaToolTip {
            text: root.tones.closeLabel
            shown: closeHover.hovered
        }
    }
}
