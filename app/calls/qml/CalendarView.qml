import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The calendar tab: the access prompt, the empty state, or the next event's card beside
// the list of today's and tomorrow's events. Every decision comes from the "calendar"
// panel model; this view lays it out.
Item {
    id: root
    objectName: "calendarView"

    property QtObject panelModels: null
    readonly property QtObject tab: panelModels && panelModels.calendar ? panelModels.calendar : null
    readonly property color ink: "white"

    // The 30 s redraw runs only while a view of the model is on screen.
    property QtObject shownOn: null
    function follow() {
        if (shownOn === tab)
            return
        if (shownOn)
            shownOn.viewHidden()
        shownOn = tab
        if (shownOn)
            shownOn.viewShown()
    }
    onTabChanged: follow()
    Component.onCompleted: follow()
    Component.onDestruction: if (shownOn) shownOn.viewHidden()

    Column {
        anchors.fill: parent
        spacing: 8
        visible: root.tab !== null

        // The quick reminder field, while reminders are offered.
        QuickReminderField {
            objectName: "quickAddPlace"
            width: parent.width
            visible: root.tab ? root.tab.showsQuickAdd : false
            height: visible ? 24 : 0
            model: root.panelModels && root.panelModels.reminderField ? root.panelModels.reminderField : null
        }

        Item {
            width: parent.width
            height: parent.height - (root.tab && root.tab.showsQuickAdd ? 24 + parent.spacing : 0)

            // The access prompt and the empty state share the message layout.
            Column {
                objectName: "calendarMessage"
                anchors.centerIn: parent
                width: Math.min(380, parent.width)
                spacing: 8
                visible: root.tab ? (root.tab.showsPrompt || root.tab.showsEmptyState) : false

                CorvanaSymbol {
                    objectName: "calendarMessageSymbol"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.tab ? (root.tab.showsPrompt ? root.tab.promptSymbol : root.tab.emptySymbol) : ""
                    pointSize: 20
                    font.weight: Font.Light
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.tertiaryOpacity : 0.32)
                }
                CorvanaText {
                    objectName: "calendarMessageText"
                    width: parent.width
                    style: "callout"
                    weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.tab ? (root.tab.showsPrompt ? root.tab.promptText : root.tab.emptyText) : ""
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.secondaryOpacity : 0.56)
                }
                Rectangle {
                    objectName: "calendarPromptButton"
                    readonly property string text: root.tab && root.tab.showsPrompt ? root.tab.promptButton : ""
                    visible: text !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: promptLabel.implicitWidth + 16
                    height: 22
                    radius: 6
                    color: NotchLook.accent
                    CorvanaText {
                        id: promptLabel
                        anchors.centerIn: parent
                        style: "footnote"
                        text: parent.text
                        color: "black"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.tab.requestAccess()
                    }
                }
            }

            Row {
                objectName: "calendarAgenda"
                anchors.fill: parent
                spacing: 14
                visible: root.tab ? root.tab.showsAgenda : false

                NextEventCard {
                    objectName: "nextEventCard"
                    visible: root.tab ? root.tab.hasCard : false
                    width: 210
                    height: parent.height
                    model: root.tab
                    card: root.tab ? root.tab.card : ({})
                }
                Rectangle {
                    objectName: "cardDivider"
                    visible: root.tab ? root.tab.hasCard : false
                    width: 1
                    height: parent.height
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.dividerOpacity : 0.09)
                }

                Flickable {
                    objectName: "calendarList"
                    width: parent.width - (root.tab && root.tab.hasCard ? 210 + 1 + 2 * parent.spacing : 0)
                    height: parent.height
                    contentWidth: width
                    contentHeight: listColumn.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: listColumn
                        width: parent.width
                        spacing: 4

                        Repeater {
                            model: root.tab ? root.tab.rows : []
                            delegate: Loader {
                                required property var modelData
                                width: listColumn.width
                                sourceComponent: modelData.kind === "header" ? headerRow
                                               : modelData.kind === "event" ? eventRow : reminderPlace
                                onLoaded: item.row = modelData
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: headerRow
        Item {
            property var row: ({})
            objectName: "calendarHeader"
            height: headerText.implicitHeight + (row.topPadding || 0)
            CorvanaText {
                id: headerText
                y: parent.row.topPadding || 0
                style: "sectionLabel"
                text: parent.row.text || ""
                color: Qt.rgba(1, 1, 1, root.tab ? root.tab.tertiaryOpacity : 0.32)
            }
        }
    }

    // The reminders due today, above the events.
    Component {
        id: reminderPlace
        ReminderRows {
            property var row: ({})
            objectName: "reminderRowsPlace"
            model: root.panelModels && root.panelModels.reminderRows ? root.panelModels.reminderRows : null
        }
    }

    Component {
        id: eventRow
        CalendarEventRow {
            model: root.tab
        }
    }
}
