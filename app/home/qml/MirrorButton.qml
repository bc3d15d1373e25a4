import QtQuick
import Corvana.UI
import Orbly.App

// A small text button of the mirror pane: the notch's button with a faint outline, so
// that it reads as a button at rest on the black panel.
NotchButton {
    id: button
    backdrop: "rounded"
    topPadding: 3
    bottomPadding: 3
    leftPadding: 9
    rightPadding: 9
    hoverEnabled: true
    Accessible.name: text

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: CorvanaType.font("subheadline")
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, button.highContrast ? 0.5 : 0.25)
        Accessible.ignored: true
    }
}
