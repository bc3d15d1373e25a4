import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// One row per reminder due today: the completing circle in the list's colour, the due
// time, the title (red while overdue). Every decision comes from the rows model.
Column {
    id: rowsView
    objectName: "reminderRows"

    property QtObject model: null
    readonly property real secondary: model ? model.secondaryOpacity : 0.56

    spacing: 4

    Repeater {
        model: rowsView.model ? rowsView.model.rows : []

        delegate: Item {
            id: rowItem
            objectName: "reminderRow"
            required property var modelData
            width: rowsView.width
            height: 18
            Accessible.role: Accessible.Row
            Accessible.name: modelData.accessibleName

            Row {
                anchors.fill: parent
                spacing: 7

                Item {
                    id: circle
                    objectName: "reminderCircle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    Accessible.role: Accessible.Button
                    Accessible.name: rowItem.modelData.completeName
                    Accessible.onPressAction: rowsView.model.complete(rowItem.modelData.id)

                    CorvanaSymbol {
                        objectName: "reminderCircleSymbol"
                        anchors.centerIn: parent
                        name: circleMouse.containsMouse ? "checkmark.circle" : "circle"
                        pointSize: 11
                        color: rowItem.modelData.circleColor
                    }
                    MouseArea {
                        id: circleMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: rowsView.model.complete(rowItem.modelData.id)
                    }
                    CorvanaToolTip {
                        text: rowsView.model ? rowsView.model.completeTip : ""
                        shown: circleMouse.containsMouse
                    }
                }

                CorvanaText {
                    id: dueText
                    objectName: "reminderDue"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: rowItem.modelData.dueText !== ""
                    width: 85
                    style: "footnote"
                    tabularDigits: true
                    text: rowItem.modelData.dueText
                    color: rowItem.modelData.overdue ? rowsView.model.overdueColor : Qt.rgba(1, 1, 1, rowsView.secondary)
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(font.pixelSize * 0.8)
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }

                CorvanaText {
                    objectName: "reminderTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, rowItem.width - circle.width - (dueText.visible ? dueText.width + 7 : 0) - 7)
                    style: "subheadline"
                    text: rowItem.modelData.title
                    color: rowItem.modelData.overdue ? rowsView.model.overdueColor : "white"
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.ignored: true
                    HoverHandler { id: titleHover }
                    CorvanaToolTip { text: parent.text; shown: titleHover.hovered }
                }
            }
        }
    }
}
