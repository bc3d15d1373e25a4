import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The next event of the calendar tab: colour dot, "Now" or "Next" with its status, the
// title, the time, the place, and a Join button for a meeting with a link.
Item {
    id: cardRoot
    property QtObject model: null
    property var card: ({})

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 4

        Row {
            objectName: "cardHeader"
            spacing: 6
            Rectangle {
                objectName: "cardDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: cardRoot.card.dotColor || "grey"
            }
            CorvanaText {
                objectName: "cardLabel"
                anchors.verticalCenter: parent.verticalCenter
                style: "sectionLabel"
                text: cardRoot.card.label || ""
                color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.tertiaryOpacity : 0.32)
            }
            CorvanaText {
                objectName: "cardStatus"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                style: "caption"
                maximumLineCount: 1
                text: cardRoot.card.status || ""
                color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.secondaryOpacity : 0.56)
            }
        }
        CorvanaText {
            objectName: "cardTitle"
            width: parent.width
            style: "headline"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: cardRoot.card.title || ""
            color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.primaryOpacity : 1)
            HoverHandler { id: titleHover }
            CorvanaToolTip { objectName: "cardTitleHelp"; text: cardRoot.card.title || ""; shown: titleHover.hovered }
        }
        CorvanaText {
            objectName: "cardTime"
            style: "subheadline"
            tabularDigits: true
            text: cardRoot.card.timeText || ""
            color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.secondaryOpacity : 0.56)
        }
        Row {
            objectName: "cardLocation"
            visible: (cardRoot.card.location || "") !== ""
            width: parent.width
            spacing: 4
            CorvanaSymbol {
                name: "mappin.and.ellipse"
                pointSize: 10
                color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.secondaryOpacity : 0.56)
            }
            CorvanaText {
                width: parent.width - 18
                style: "footnote"
                maximumLineCount: 1
                elide: Text.ElideRight
                text: cardRoot.card.location || ""
                color: Qt.rgba(1, 1, 1, cardRoot.model ? cardRoot.model.secondaryOpacity : 0.56)
                HoverHandler { id: placeHover }
                CorvanaToolTip { text: cardRoot.card.location || ""; shown: placeHover.hovered }
            }
        }
    }

    Rectangle {
        objectName: "cardJoinButton"
        readonly property string text: cardRoot.card.joinText || ""
        visible: cardRoot.card.hasJoin === true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 22
        radius: 6
        color: joinMouse.pressed ? Qt.darker(NotchLook.green, 1.2) : NotchLook.green
        Row {
            anchors.centerIn: parent
            spacing: 4
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "video.fill"
                pointSize: 10
                color: "white"
            }
            CorvanaText {
                anchors.verticalCenter: parent.verticalCenter
                style: "sectionLabel"
                text: parent.parent.text
                color: "white"
            }
        }
        MouseArea {
            id: joinMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: cardRoot.model.join(cardRoot.card.joinURL)
        }
        CorvanaToolTip { objectName: "cardJoinHelp"; text: cardRoot.card.joinHelp || ""; shown: joinMouse.containsMouse }
        Accessible.role: Accessible.Button
        Accessible.name: text
    }
}
