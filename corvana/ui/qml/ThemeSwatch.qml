import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// A small preview of one theme; clicking it runs `action`.
T.AbstractButton {
    id: control
    property string themeID: "system"
    property string themeName: ""
    property bool dark: false
    property bool selected: false
    // {background, surface, text, accent}
    property var colors: ({ background: "white", surface: "white", text: "black", accent: "blue" })
    // The swatch's action: run when it is clicked.
    signal chosen()

    function withOpacity(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    implicitWidth: 120
    implicitHeight: column.implicitHeight
    Accessible.name: themeName
    Accessible.checkable: true
    Accessible.checked: selected
    onClicked: chosen()

    contentItem: Column {
        id: column
        spacing: 6
        Rectangle {
            objectName: "swatchPreview"
            width: control.width
            height: 58
            radius: 8
            color: control.colors.background
            Column {
                x: 8
                y: 8
                spacing: 4
                Rectangle { width: 34; height: 4; radius: 2; color: control.withOpacity(control.colors.text, 0.85) }
                Rectangle { width: 48; height: 4; radius: 2; color: control.withOpacity(control.colors.text, 0.4) }
                Row {
                    spacing: 4
                    Rectangle { width: 30; height: 14; radius: 3; color: control.colors.surface }
                    Rectangle { objectName: "swatchAccent"; width: 18; height: 14; radius: 3; color: control.colors.accent }
                }
            }
            CorvanaStroke {
                objectName: "swatchBorder"
                anchors.fill: parent
                cornerRadius: 8
                lineWidth: control.selected ? 2 : 1
                color: control.selected ? Corvana.tint : control.withOpacity(Corvana.colors.text, 0.12)
            }
        }
        Text {
            objectName: "swatchName"
            width: control.width
            text: control.themeName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: CorvanaType.font("caption")
            color: control.selected ? Corvana.colors.text : Corvana.colors.textSecondary
        }
    }
    background: Item {}
}
