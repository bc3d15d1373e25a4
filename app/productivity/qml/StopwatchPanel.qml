import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// The stopwatch column: its title, the elapsed time, start/pause and lap/reset, and the
// newest lap's length. Everything comes from its model.
Column {
    id: panel
    objectName: "stopwatchPanel"

    property QtObject model: null
    property QtObject tab: null

    spacing: 6

    CorvanaText {
        objectName: "stopwatchTitle"
        text: panel.model ? panel.model.title : ""
        style: "sectionLabel"
        color: Qt.rgba(1, 1, 1, panel.tab ? panel.tab.faintOpacity : 0.32)
    }

    Text {
        objectName: "stopwatchElapsed"
        width: panel.width
        text: panel.model ? panel.model.elapsedText : ""
        textFormat: Text.PlainText
        font: panel.model ? panel.model.elapsedFont : CorvanaType.systemFont(22, "semibold", "rounded")
        color: "white"
        maximumLineCount: 1
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.floor(font.pixelSize * 0.7)
        minimumPointSize: Math.floor(font.pointSize * 0.7)
    }

    component CapsuleButton: Rectangle {
        id: button
        property string title: ""
        property color fill: "transparent"
        property bool active: true
        signal pressed()
        width: (panel.width - 6) / 2
        height: label.implicitHeight + 8
        radius: height / 2
        color: fill
        enabled: active
        opacity: active ? 1 : 0.4
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: if (button.active) button.pressed()
        CorvanaText {
            id: label
            anchors.centerIn: parent
            text: button.title
            style: "sectionLabel"
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.pressed()
        }
    }

    Row {
        spacing: 6
        CapsuleButton {
            objectName: "stopwatchPrimary"
            title: panel.model ? panel.model.primaryTitle : ""
            fill: panel.model ? panel.model.primaryFill : "transparent"
            onPressed: panel.model.pressPrimary()
        }
        CapsuleButton {
            objectName: "stopwatchSecondary"
            title: panel.model ? panel.model.secondaryTitle : ""
            fill: panel.model ? panel.model.secondaryFill : "transparent"
            active: panel.model ? panel.model.secondaryEnabled : false
            onPressed: panel.model.pressSecondary()
        }
    }

    CorvanaText {
        objectName: "stopwatchLap"
        visible: text !== ""
        text: panel.model ? panel.model.lapLine : ""
        style: "footnote"
        tabularDigits: true
        color: Qt.rgba(1, 1, 1, panel.tab ? panel.tab.secondaryOpacity : 0.56)
    }
}
