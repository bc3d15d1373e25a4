import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The transcript card's text button: light fill with dark text for its card's main action,
// a faint white fill otherwise; red text when destructive and not primary.
T.AbstractButton {
    id: control
    property string title: ""
    property string symbol: ""
    property bool primary: false
    property bool destructive: false
    readonly property color foreground: primary ? "black" : destructive ? Qt.rgba(1.0, 0.33, 0.3, 1) : "white"
    readonly property real fillOpacity: primary ? (hovered ? 1 : 0.9) : (hovered ? 0.16 : 0.09)

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(24, implicitContentHeight)
    Accessible.role: Accessible.Button
    Accessible.name: title

    // Clicks count inside the rounded rectangle only.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = 8
            const x = Math.min(Math.max(point.x, r), control.width - r)
            const y = Math.min(Math.max(point.y, r), control.height - r)
            return point.x >= 0 && point.y >= 0 && point.x <= control.width && point.y <= control.height
                && (point.x - x) * (point.x - x) + (point.y - y) * (point.y - y) <= r * r
        }
    }

    background: Rectangle {
        objectName: "cardButtonFill"
        radius: 8
        color: Qt.rgba(1, 1, 1, control.fillOpacity)
    }
    contentItem: Item {
        implicitWidth: (symbolItem.visible ? symbolItem.implicitWidth + 4 : 0) + titleItem.implicitWidth
        implicitHeight: Math.max(symbolItem.implicitHeight, titleItem.implicitHeight)
        Row {
            objectName: "cardButtonRow"
            anchors.centerIn: parent
            spacing: 4
            CorvanaSymbol {
                id: symbolItem
                objectName: "cardButtonSymbol"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol !== ""
                name: control.symbol
                pointSize: 10
                color: control.foreground
                Component.onCompleted: font.weight = Font.DemiBold
            }
            Text {
                id: titleItem
                objectName: "cardButtonTitle"
                anchors.verticalCenter: parent.verticalCenter
                // One line, cut short when the button is narrower than its title.
                width: Math.max(0, Math.min(implicitWidth, control.availableWidth
                                            - (symbolItem.visible ? symbolItem.implicitWidth + 4 : 0)))
                text: control.title
                textFormat: Text.PlainText
                font: CorvanaType.font("sectionLabel")
                color: control.foreground
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
