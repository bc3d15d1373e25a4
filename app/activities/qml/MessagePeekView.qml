import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Activities

// A notch message in the peek's place: its symbol left of the cut-out, nothing right of
// it, the title and subtitle side by side below, the subtitle giving way first.
Item {
    id: root
    objectName: "messagePeekView"

    property QtObject overlay: null
    property real notchWidth: 0
    property real notchHeight: 0
    // The overlay's message as a map (title, subtitle, symbol), or none.
    readonly property var message: overlay && overlay.message ? overlay.message : null
    readonly property string title: message && message.title ? message.title : ""
    readonly property string subtitle: message && message.subtitle ? message.subtitle : ""
    readonly property string symbol: message && message.symbol ? message.symbol : ""

    Accessible.role: Accessible.StaticText
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title

    Item {
        id: topRow
        width: parent.width
        height: root.notchHeight
        CorvanaSymbol {
            objectName: "messageSymbol"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            pointSize: 13
            color: ActivityPalette.accent
        }
    }

    Item {
        id: textRow
        anchors.top: topRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: 4

        RowLayout {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6
            Text {
                id: titleText
                objectName: "messageTitle"
                text: root.title
                textFormat: Text.PlainText
                color: ActivityPalette.white
                font: CorvanaType.font("callout")
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: font.pointSize * 0.85
                Layout.maximumWidth: textRow.width
                Layout.preferredWidth: Math.min(implicitWidth, textRow.width)
                Component.onCompleted: font.weight = Font.DemiBold
            }
            Text {
                objectName: "messageSubtitle"
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                color: ActivityPalette.dim
                font: CorvanaType.font("subheadline")
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: font.pointSize * 0.85
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                Component.onCompleted: font.weight = Font.Medium
            }
        }
    }
}
