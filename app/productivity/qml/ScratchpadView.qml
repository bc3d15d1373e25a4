import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// The notes tab: the selected note's editor (with the note tabs above it while there are
// two or more notes) and the column of New, Checklist and Window with the status line and
// the "More" menu. Everything comes from the "scratchpad" panel model.
Item {
    id: root
    objectName: "scratchpadView"

    property QtObject panelModels: null
    property QtObject overlay: null
    readonly property QtObject tab: panelModels && panelModels.scratchpad ? panelModels.scratchpad : null
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    // Changes only with the selection, so typing keeps the editor.
    readonly property string editorNoteID: tab ? tab.selectedID : ""
    readonly property real columnWidth: 84

    // The editor of the selected note (made again whenever the selection changes).
    function currentEditor() {
        return editors.count > 0 ? editors.itemAt(0) : null;
    }
    function toggleChecklist() {
        const editor = currentEditor();
        if (tab)
            tab.toggleChecklist(editor ? editor.checklist : null);
    }

    Shortcut {
        sequence: "Ctrl+Shift+L"
        enabled: root.tab !== null && root.visible
        onActivated: root.toggleChecklist()
    }

    Row {
        anchors.fill: parent
        spacing: 12
        visible: root.tab !== null

        Column {
            id: leftColumn
            width: Math.max(0, parent.width - root.columnWidth - parent.spacing)
            height: parent.height
            spacing: 6

            NoteTabsBar {
                id: tabsBar
                objectName: "noteTabsBar"
                width: parent.width
                visible: root.tab !== null && root.tab.showsTabs
                tab: root.tab
                highContrast: root.highContrast
            }

            Rectangle {
                objectName: "editorArea"
                width: parent.width
                height: parent.height - (tabsBar.visible ? tabsBar.height + parent.spacing : 0)
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.08)
                clip: true

                Repeater {
                    id: editors
                    model: root.editorNoteID !== "" ? [root.editorNoteID] : []
                    delegate: NoteTextEditor {
                        required property var modelData
                        objectName: "noteEditor"
                        anchors.fill: parent
                        text: root.tab ? root.tab.text : ""
                        fontSize: 12
                        insetWidth: 6
                        insetHeight: 6
                        forceDark: true
                        focusOnAppear: true
                        accessibilityLabel: root.tab ? root.tab.editorLabel : ""
                        focusRequest: (root.overlay ? root.overlay.focusRequest : 0) + (root.tab ? root.tab.localFocus : 0)
                        accent: NotchLook.accent
                        maximumLength: root.tab ? root.tab.maximumLength : 0
                        onTextEdited: (text) => root.tab.writeText(modelData, text)
                        onLimitReached: root.tab.limitReached(modelData)
                    }
                }

                CorvanaText {
                    objectName: "notePlaceholder"
                    visible: root.tab !== null && root.tab.showsPlaceholder
                    x: 11
                    y: 6
                    width: parent.width - 22
                    text: root.tab ? root.tab.placeholder : ""
                    style: "callout"
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.placeholderOpacity(root.highContrast) : 0)
                    Accessible.ignored: true
                }
            }
        }

        Column {
            objectName: "sideColumn"
            width: root.columnWidth
            height: parent.height
            spacing: 6

            NoteSideButton {
                id: newButton
                objectName: "newNoteButton"
                title: root.tab ? root.tab.newTitle : ""
                symbol: "square.and.pencil"
                help: root.tab ? root.tab.newHelp : ""
                enabled: root.tab !== null && root.tab.canAdd
                onActivated: root.tab.newNote()
            }
            NoteSideButton {
                id: checklistButton
                objectName: "checklistButton"
                title: root.tab ? root.tab.checklistTitle : ""
                symbol: "checklist"
                help: root.tab ? root.tab.checklistHelp : ""
                onActivated: root.toggleChecklist()
            }
            NoteSideButton {
                id: windowButton
                objectName: "windowButton"
                title: root.tab ? root.tab.windowTitle : ""
                symbol: "macwindow"
                help: root.tab ? root.tab.windowHelp : ""
                onActivated: root.tab.openWindow()
            }
            Item {
                width: 1
                height: Math.max(0, parent.height - newButton.height - checklistButton.height - windowButton.height
                                 - statusRow.height - 4 * parent.spacing)
            }
            Row {
                id: statusRow
                width: parent.width
                height: Math.max(16, noteStatus.height)
                spacing: 4

                // The column is narrow: the status takes up to three lines before it is cut
                // ("100,000 characters" and the notices do not fit one).
                CorvanaText {
                    id: noteStatus
                    objectName: "noteStatus"
                    width: parent.width - moreButton.width - parent.spacing
                    anchors.bottom: parent.bottom
                    text: root.tab ? root.tab.statusText : ""
                    style: "footnote"
                    tabularDigits: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: font.pointSize * 0.8
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.secondaryOpacity(root.highContrast) : 0)
                }
                Item {
                    id: moreButton
                    objectName: "moreButton"
                    width: 18
                    height: 16
                    anchors.bottom: parent.bottom
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: root.tab ? root.tab.moreAccessibleName : ""
                    Accessible.onPressAction: openMenu()
                    function openMenu() {
                        const point = moreButton.mapToGlobal(0, moreButton.height);
                        root.tab.showMoreMenu(point.x, point.y);
                    }
                    CorvanaSymbol {
                        anchors.centerIn: parent
                        name: "ellipsis"
                        pointSize: 11
                        font.weight: Font.DemiBold
                        color: Qt.rgba(1, 1, 1, root.tab ? root.tab.secondaryOpacity(root.highContrast) : 0)
                    }
                    MouseArea {
                        id: moreMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: moreButton.openMenu()
                    }
                    CorvanaToolTip { text: root.tab ? root.tab.moreHelp : ""; shown: moreMouse.containsMouse }
                }
            }
        }
    }
}
