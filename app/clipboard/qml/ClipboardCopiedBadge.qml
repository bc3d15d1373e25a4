import QtQuick
import Corvana.UI
import Orbly.Clipboard

// "Copied" on the accent capsule, fading in and out with `shown`.
Rectangle {
    id: root
    property bool shown: false

    objectName: "copiedBadge"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: ClipboardLook.accent
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        CorvanaSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            pointSize: 10
            color: "black"
        }
        Text {
            objectName: "copiedText"
            anchors.verticalCenter: parent.verticalCenter
            text: CorvanaKit.localized("Copied")
            textFormat: Text.PlainText
            font: CorvanaType.font("sectionLabel")
            color: "black"
        }
    }
}
