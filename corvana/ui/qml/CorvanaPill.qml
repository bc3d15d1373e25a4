import QtQuick
import Corvana.UI

// A small capsule label, tinted with the accent or quiet.
Item {
    id: root
    property string text: ""
    property string systemImage: ""
    property bool tinted: false
    readonly property color accentDark: Corvana.accentDark
    readonly property color foreground: tinted ? accentDark : Corvana.colors.textSecondary
    function withOpacity(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6

    Rectangle {
        objectName: "pillCapsule"
        anchors.fill: parent
        radius: height / 2
        color: root.tinted ? root.withOpacity(root.accentDark, 0.12)
                           : root.withOpacity(Corvana.colors.text, 0.12)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        CorvanaSymbol {
            objectName: "pillSymbol"
            visible: root.systemImage !== ""
            name: root.systemImage
            pointSize: 10
            font.weight: Font.Bold
            color: root.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "pillText"
            text: root.text
            textFormat: Text.PlainText
            font: CorvanaType.systemFont(11, "semibold")
            color: root.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
