import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell

// The alert in place of the panel's content when a countdown or a focus phase ends: the
// symbol springing in, the title and the line under it, and two buttons. Its model
// (`panelModels.timerAlert`, TimerAlertModel) decides everything and takes the keys.
Item {
    id: root
    objectName: "timerAlertView"

    property QtObject panelModels: null

    readonly property QtObject alert: panelModels ? panelModels.timerAlert || null : null
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var spring: NotchLook.spring(0.35, 0.6)
    // Set once the row shows, so the symbol springs from 80 % to full size.
    property bool appeared: false

    Component.onCompleted: {
        if (alert)
            alert.watchKeys(root)
        Qt.callLater(() => root.appeared = true)
    }
    onAlertChanged: if (alert) alert.watchKeys(root)
    Component.onDestruction: if (alert) alert.unwatchKeys(root)

    component AlertButton: Rectangle {
        id: button
        required property var modelData
        objectName: "alertButton_" + modelData.id
        implicitWidth: caption.implicitWidth + 20
        implicitHeight: caption.implicitHeight + 8
        radius: 6
        color: modelData.prominent ? modelData.tint : Qt.rgba(1, 1, 1, area.pressed ? 0.26 : 0.16)
        Accessible.role: Accessible.Button
        Accessible.name: modelData.title
        Accessible.description: modelData.toolTip
        Accessible.onPressAction: root.alert.press(modelData.id)

        CorvanaText {
            id: caption
            anchors.centerIn: parent
            style: "body"
            color: "white"
            text: button.modelData.title
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.alert.press(button.modelData.id)
        }
        CorvanaToolTip { text: modelData.toolTip; shown: area.containsMouse && modelData.toolTip !== ""; delay: 0 }
    }

    RowLayout {
        objectName: "alertRow"
        visible: root.alert !== null && root.alert.shown
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 16

        CorvanaSymbol {
            objectName: "alertSymbol"
            Layout.alignment: Qt.AlignVCenter
            name: root.alert ? root.alert.symbol : ""
            pointSize: 34
            color: root.alert ? root.alert.colour : "white"
            scale: root.alert ? root.alert.iconScale(root.appeared, root.reduceMotion) : 1
            Behavior on scale {
                enabled: !root.reduceMotion
                SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; mass: root.spring.mass }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            spacing: 4
            CorvanaText {
                objectName: "alertTitle"
                Layout.fillWidth: true
                style: "title2"
                color: "white"
                elide: Text.ElideRight
                text: root.alert ? root.alert.title : ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            CorvanaText {
                objectName: "alertBody"
                Layout.fillWidth: true
                style: "callout"
                color: Qt.rgba(1, 1, 1, root.alert ? root.alert.secondaryOpacity(NotchLook.increaseContrast) : 0.56)
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.alert ? root.alert.body : ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Repeater {
            model: root.alert ? root.alert.buttons : []
            AlertButton {
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
