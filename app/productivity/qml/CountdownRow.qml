import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// One countdown: the ring, the time over the label, the next-action button and Remove, on
// a faint rounded background. Everything comes from its row model.
Rectangle {
    id: rowView
    objectName: "countdownRow"

    property QtObject row: null
    property QtObject tab: null
    readonly property real secondary: tab ? tab.secondaryOpacity : 0.56

    implicitHeight: Math.max(texts.implicitHeight, 22) + 8
    height: implicitHeight
    radius: 8
    color: Qt.rgba(1, 1, 1, tab ? tab.rowBackgroundOpacity : 0.045)

    CountdownRing {
        objectName: "countdownRing"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        lineWidth: 3
        fraction: rowView.row ? rowView.row.arcFraction : 0
        arcColor: rowView.row ? rowView.row.arcColor : "transparent"
        trackColor: rowView.row ? rowView.row.trackColor : "transparent"
        Accessible.ignored: true
    }

    Column {
        id: texts
        objectName: "countdownTexts"
        x: 8 + 20 + 8
        width: Math.max(0, rowView.width - x - 4 - 2 * 22 - 8 - 8 - 8)
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: rowView.row ? rowView.row.timeText + ", " + rowView.row.label : ""
        CorvanaText {
            objectName: "countdownTime"
            text: rowView.row ? rowView.row.timeText : ""
            style: "title3"
            tabularDigits: true
            color: rowView.row ? rowView.row.timeColor : "white"
            Accessible.ignored: true
        }
        CorvanaText {
            objectName: "countdownLabel"
            width: parent.width
            text: rowView.row ? rowView.row.label : ""
            style: "footnote"
            color: Qt.rgba(1, 1, 1, rowView.secondary)
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.ignored: true
            HoverHandler { id: labelHover }
            CorvanaToolTip { text: parent.text; shown: labelHover.hovered && parent.text !== ""; delay: 800 }
        }
    }

    // Both buttons share one face: the symbol in a faint 22-point circle.
    component RowButton: Rectangle {
        id: button
        property string symbol: ""
        property string tooltip: ""
        signal pressed()
        width: 22
        height: 22
        radius: 11
        color: Qt.rgba(1, 1, 1, buttonMouse.pressed ? 0.2 : 0.12)
        Accessible.role: Accessible.Button
        Accessible.onPressAction: button.pressed()
        CorvanaSymbol {
            objectName: "countdownSymbol"
            anchors.centerIn: parent
            name: button.symbol
            pointSize: 10
            font.weight: Font.DemiBold
            color: "white"
        }
        MouseArea {
            id: buttonMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.pressed()
        }
        CorvanaToolTip { text: parent.tooltip; shown: buttonMouse.containsMouse; delay: 800 }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        RowButton {
            objectName: "countdownPrimary"
            symbol: rowView.row ? rowView.row.primarySymbol : ""
            tooltip: rowView.row ? rowView.row.primaryTitle : ""
            Accessible.name: rowView.row ? rowView.row.primaryAccessibleName : ""
            onPressed: if (rowView.row) rowView.row.toggle()
        }
        RowButton {
            objectName: "countdownRemove"
            symbol: "xmark"
            tooltip: rowView.row ? rowView.row.removeTitle : ""
            Accessible.name: rowView.row ? rowView.row.removeAccessibleName : ""
            onPressed: if (rowView.row) rowView.row.remove()
        }
    }
}
