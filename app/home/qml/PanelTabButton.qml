import QtQuick
import Corvana.UI
import Orbly.Shell

// One tab of the panel's tab bar as the model describes it ({tab, title, symbol,
// selected, showsTitle, help, padding}): a capsule, the accent underline when selected
// and the focus ring while the bar has focus from the keyboard.
Item {
    id: button
    objectName: "tab_" + tabData.tab

    property var tabData: ({})
    property QtObject panel
    property Item bar
    property color dim: "white"
    readonly property bool selected: tabData.selected === true
    readonly property bool reduceMotion: Corvana.reduceMotion

    implicitWidth: label.implicitWidth + 2 * (tabData.padding || 6)
    implicitHeight: label.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.PageTab
    Accessible.name: tabData.title || ""
    Accessible.selected: selected
    Accessible.onPressAction: button.panel.select(button.tabData.tab)

    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, button.selected ? 0.13 : 0)
        Behavior on color { ColorAnimation { duration: button.reduceMotion ? 120 : 250; easing.type: Easing.OutQuad } }
    }
    Row {
        id: label
        anchors.centerIn: parent
        spacing: 4
        CorvanaSymbol {
            objectName: "tabSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: button.tabData.symbol || ""
            pointSize: 11
            color: button.selected ? "white" : button.dim
        }
        Text {
            objectName: "tabTitle"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.tabData.showsTitle === true
            text: button.tabData.title || ""
            textFormat: Text.PlainText
            maximumLineCount: 1
            font: CorvanaType.font("sectionLabel")
            color: button.selected ? "white" : button.dim
        }
    }
    Rectangle {
        objectName: "underline"
        visible: button.selected
        width: 10
        height: 2
        radius: 1
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height + 3
        color: NotchLook.accent
    }
    Rectangle {
        objectName: "focusRing"
        visible: button.selected && button.panel.tabsFocused && button.panel.focusFromKeyboard
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(0.3, 0.56, 1, 1)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onPressed: if (button.bar) button.bar.forceActiveFocus(Qt.MouseFocusReason)
        onClicked: button.panel.select(button.tabData.tab)
    }
    CorvanaToolTip { text: tabData.help || ""; shown: mouse.containsMouse; delay: 800 }
}
