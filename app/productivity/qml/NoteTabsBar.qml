import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Productivity

// The note tabs, one per note in book order; the selected one scrolls into view.
Flickable {
    id: bar

    property QtObject tab: null
    property bool highContrast: false

    height: 20
    contentWidth: row.width
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.PageTabList
    Accessible.name: tab ? tab.tabsAccessibleName : ""

    Behavior on contentX { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

    readonly property int selectedIndex: tab ? tab.selectedIndex : 0
    onSelectedIndexChanged: Qt.callLater(revealSelected)
    Component.onCompleted: Qt.callLater(revealSelected)

    function revealSelected() {
        // The tabs were just made again: place them before reading where they are.
        row.forceLayout();
        const item = tabs.itemAt(selectedIndex);
        if (!item)
            return;
        if (item.x < contentX)
            contentX = item.x;
        else if (item.x + item.width > contentX + width)
            contentX = Math.max(0, item.x + item.width - width);
    }

    Row {
        id: row
        spacing: 4
        Repeater {
            id: tabs
            model: bar.tab ? bar.tab.tabs : []
            delegate: NoteTabItem {
                id: noteTab
                required property var modelData
                objectName: "noteTab_" + modelData.id
                model: bar.tab
                noteID: modelData.id
                title: modelData.title
                selected: modelData.selected
                width: Math.min(110, label.implicitWidth + 16)
                height: 20

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, bar.tab ? bar.tab.tabFillOpacity(noteTab.selected) : 0)
                }
                CorvanaText {
                    id: label
                    objectName: "noteTabTitle"
                    x: 8
                    width: noteTab.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: noteTab.title
                    style: "caption"
                    weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: noteTab.selected ? "white"
                                            : Qt.rgba(1, 1, 1, bar.tab ? bar.tab.secondaryOpacity(bar.highContrast) : 0)
                }
                MouseArea {
                    id: tabMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) {
                            const point = noteTab.mapToGlobal(mouse.x, mouse.y);
                            bar.tab.showTabMenu(noteTab.noteID, point.x, point.y);
                        } else {
                            bar.tab.select(noteTab.noteID);
                        }
                    }
                }
                CorvanaToolTip { text: noteTab.title; shown: tabMouse.containsMouse }
            }
        }
    }
}
