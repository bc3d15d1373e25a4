import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Clipboard

// The card of a possible secret: only its masked form, and the few actions a secret
// allows. Everything it shows and does comes from ClipboardSecretCardModel.
ClipboardAccessible {
    id: root
    property string itemId: ""
    property QtObject service: null
    property alias model: card

    readonly property bool hovering: mouse.containsMouse
    objectName: "secretCard"
    width: 136
    height: 104

    name: card.accessibleLabel
    actionNames: card.actionNames
    onActionRequested: title => card.triggerAction(title)
    Accessible.role: Accessible.Button
    Accessible.name: card.accessibleLabel

    ClipboardSecretCardModel {
        id: card
        itemId: root.itemId
        service: root.service
    }

    Rectangle {
        objectName: "secretBackground"
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(ClipboardLook.tint.r, ClipboardLook.tint.g, ClipboardLook.tint.b,
                       ClipboardLook.secretFill(root.hovering, card.kept))
        border.color: Qt.rgba(ClipboardLook.tint.r, ClipboardLook.tint.g, ClipboardLook.tint.b, 0.5)
        border.width: 1
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                card.showMenu(root.mapToGlobal(mouse.x, mouse.y))
            else
                card.click(mouse.modifiers)
        }
    }
    CorvanaToolTip { text: card.help; shown: root.hovering && card.help !== ""; delay: 800 }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        Row {
            spacing: 4
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.shield.fill"
                pointSize: 10
                color: ClipboardLook.tint
            }
            Text {
                objectName: "secretTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: CorvanaKit.localized("Possible secret")
                textFormat: Text.PlainText
                font: CorvanaType.font("caption")
                color: ClipboardLook.tint
                maximumLineCount: 1
                Component.onCompleted: font.weight = Font.DemiBold
            }
        }
        Text {
            objectName: "secretMasked"
            Layout.fillWidth: true
            text: card.masked
            textFormat: Text.PlainText
            font: CorvanaType.font("monoSmall")
            color: Qt.rgba(1, 1, 1, 0.92)
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideMiddle
            Component.onCompleted: font.weight = Font.Medium
        }
        Item { Layout.fillHeight: true }

        SecretButton {
            objectName: "clearClipboardButton"
            title: CorvanaKit.localized("Clear Clipboard")
            fill: Qt.rgba(ClipboardLook.tint.r, ClipboardLook.tint.g, ClipboardLook.tint.b, 0.85)
            onClicked: card.clearSecret()
        }
        SecretButton {
            objectName: "keepButton"
            visible: !card.kept
            title: CorvanaKit.localized("Keep for 60 s")
            fill: Qt.rgba(1, 1, 1, 0.12)
            onClicked: card.keep()
        }
        Row {
            objectName: "keptRow"
            visible: card.kept
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 18
            spacing: 4
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "timer"
                pointSize: 9
                color: Qt.rgba(1, 1, 1, ClipboardLook.secondary)
            }
            Text {
                objectName: "keptText"
                anchors.verticalCenter: parent.verticalCenter
                text: CorvanaKit.localized("Removed after 60 s")
                textFormat: Text.PlainText
                font: CorvanaType.font("footnote")
                color: Qt.rgba(1, 1, 1, ClipboardLook.secondary)
            }
        }
    }

    ClipboardCopiedBadge {
        anchors.centerIn: parent
        shown: card.copied
    }

    component SecretButton: Rectangle {
        id: button
        property string title: ""
        property color fill: "transparent"
        signal clicked()
        Layout.fillWidth: true
        Layout.preferredHeight: 18
        radius: 5
        color: fill
        Accessible.role: Accessible.Button
        Accessible.name: title
        Text {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            text: button.title
            textFormat: Text.PlainText
            font: CorvanaType.font("caption")
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: font.pointSize > 0 ? font.pointSize * 0.8 : 6
            minimumPixelSize: font.pixelSize > 0 ? font.pixelSize * 0.8 : 8
            elide: Text.ElideRight
            Component.onCompleted: font.weight = Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }
}
