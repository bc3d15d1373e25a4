import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// One event of the calendar tab's list: colour dot, time, title and, for a meeting with a
// link, a small join button. Its help names the event and its calendar.
Item {
    id: rowItem
    objectName: "calendarEventRow"
    property QtObject model: null
    property var row: ({})
    readonly property string help: row.help || ""
    height: Math.max(timeText.implicitHeight, 16)

    HoverHandler { id: rowHover }
    CorvanaToolTip { objectName: "eventRowHelp"; text: rowItem.help; shown: rowHover.hovered }

    Row {
        anchors.fill: parent
        spacing: 7

        Rectangle {
            objectName: "eventDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: rowItem.row.dotColor || "grey"
        }
        CorvanaText {
            id: timeText
            objectName: "eventTime"
            anchors.verticalCenter: parent.verticalCenter
            width: 92
            style: "footnote"
            tabularDigits: true
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(font.pixelSize * 0.8)
            text: rowItem.row.timeText || ""
            color: Qt.rgba(1, 1, 1, rowItem.row.ongoing ? (rowItem.model ? rowItem.model.primaryOpacity : 1)
                                                       : (rowItem.model ? rowItem.model.secondaryOpacity : 0.56))
        }
        CorvanaText {
            objectName: "eventTitle"
            anchors.verticalCenter: parent.verticalCenter
            // Dot, time, the spacer and the gaps between them; the join button and its gap.
            width: parent.width - 124 - (joinButton.visible ? joinButton.width + 7 : 0)
            style: rowItem.row.ongoing ? "sectionLabel" : "subheadline"
            maximumLineCount: 1
            elide: Text.ElideRight
            text: rowItem.row.title || ""
            color: "white"
        }
        Item { width: 4; height: 1 }
        Rectangle {
            id: joinButton
            objectName: "eventJoinButton"
            visible: rowItem.row.hasJoin === true
            anchors.verticalCenter: parent.verticalCenter
            width: joinSymbol.implicitWidth + 12
            height: joinSymbol.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(NotchLook.green.r, NotchLook.green.g, NotchLook.green.b, 0.85)
            CorvanaSymbol {
                id: joinSymbol
                anchors.centerIn: parent
                name: "video.fill"
                pointSize: 9
                color: "white"
            }
            MouseArea {
                id: joinMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: rowItem.model.join(rowItem.row.joinURL)
            }
            CorvanaToolTip { text: rowItem.row.joinText || ""; shown: joinMouse.containsMouse }
            Accessible.role: Accessible.Button
            Accessible.name: rowItem.row.joinText || ""
        }
    }
}
