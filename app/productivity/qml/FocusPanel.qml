import QtQuick
import Corvana.UI
import Orbly.Shell

// The focus page of the timers tab: the phase, the time left, today's session dots and
// the buttons. Its model (`panelModels.focus`, FocusPanelModel) decides everything; the
// tab hands down the moment it draws (`now`, seconds since 2001).
Item {
    id: root
    objectName: "focusPanel"

    property QtObject panelModels: null
    property real now: 0

    // The tab's column places its loader by this height; a loader of no height stays at
    // the top, under the mode switch.
    implicitHeight: stack.implicitHeight

    readonly property QtObject model: panelModels ? panelModels.focus || null : null
    readonly property bool highContrast: NotchLook.increaseContrast

    Binding { target: root.model; property: "now"; value: root.now; when: root.model !== null }

    Column {
        id: stack
        width: parent.width
        spacing: 4
        visible: root.model !== null

        CorvanaText {
            id: header
            objectName: "focusHeader"
            width: parent.width
            style: "caption"
            color: Qt.rgba(1, 1, 1, root.model ? root.model.headerOpacity(root.highContrast) : 0.56)
            text: root.model ? root.model.header : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            HoverHandler { id: headerHover }
            CorvanaToolTip { text: parent.text; shown: headerHover.hovered && parent.text !== ""; delay: 0 }
        }

        Text {
            objectName: "focusTime"
            width: parent.width
            height: 26
            text: root.model ? root.model.time : ""
            textFormat: Text.PlainText
            color: root.model ? root.model.timeColor : "white"
            // 22-point semibold, tracking -0.2 and tabular digits: the type scale's numeral
            // (its rounded design shares the family).
            font: CorvanaType.font("numeral", 1, true)
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(font.pixelSize * 0.7)
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: root.model ? root.model.timeLabel : ""
        }

        Row {
            objectName: "focusDots"
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: root.model ? root.model.marksLabel : ""
            HoverHandler { id: dotsHover }
            CorvanaToolTip { text: root.model ? root.model.marksLabel : ""; shown: dotsHover.hovered && root.model !== null; delay: 0 }

            Repeater {
                model: root.model ? root.model.marks : []
                Rectangle {
                    objectName: "focusDot"
                    required property bool modelData
                    width: 6
                    height: 6
                    radius: 3
                    color: modelData ? NotchLook.accent : "transparent"
                    border.width: modelData ? 0 : 1
                    border.color: Qt.rgba(1, 1, 1, 0.35)
                    Accessible.ignored: true
                }
            }
        }

        Row {
            objectName: "focusButtons"
            width: parent.width
            spacing: 6

            Repeater {
                id: buttonRepeater
                model: root.model ? root.model.buttons : []
                Rectangle {
                    id: button
                    required property var modelData
                    objectName: "focusButton_" + modelData.id
                    width: (parent.width - (buttonRepeater.count - 1) * 6) / Math.max(1, buttonRepeater.count)
                    height: label.implicitHeight + 8
                    radius: height / 2
                    color: modelData.fill
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.description: modelData.help
                    Accessible.onPressAction: root.model.press(modelData.id)

                    CorvanaText {
                        id: label
                        anchors.centerIn: parent
                        style: "sectionLabel"
                        color: button.modelData.text
                        text: button.modelData.title
                    }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.model.press(button.modelData.id)
                    }
                    CorvanaToolTip { text: modelData.help; shown: area.containsMouse; delay: 0 }
                }
            }
        }
    }
}
