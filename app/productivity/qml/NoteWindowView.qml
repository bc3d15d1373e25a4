import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// A note's own window: the Checklist button, the status line and the "More" menu above
// the note's editor. Everything comes from the window's model.
Rectangle {
    id: root
    objectName: "noteWindowView"

    property QtObject model: null
    readonly property Item editor: editorItem

    implicitWidth: 520
    implicitHeight: 440
    color: palette.base

    SystemPalette { id: palette; colorGroup: SystemPalette.Active }

    function toggleChecklist() {
        if (model)
            model.toggleChecklist(editorItem.checklist);
    }

    Shortcut {
        sequence: "Ctrl+Shift+L"
        onActivated: root.toggleChecklist()
    }

    Column {
        anchors.fill: parent

        Rectangle {
            id: toolbar
            objectName: "noteToolbar"
            width: parent.width
            height: 32
            color: palette.window

            Item {
                id: checklistButton
                objectName: "windowChecklistButton"
                x: 12
                width: checklistFace.width + 8
                height: parent.height
                Accessible.role: Accessible.Button
                Accessible.name: root.model ? root.model.checklistHelp : ""
                Accessible.onPressAction: root.toggleChecklist()
                Row {
                    id: checklistFace
                    anchors.centerIn: parent
                    spacing: 4
                    CorvanaSymbol {
                        name: "checklist"
                        pointSize: 12
                        color: palette.windowText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    CorvanaText {
                        objectName: "windowChecklistTitle"
                        // The symbol alone when the window is narrow.
                        visible: root.width >= 400
                        text: root.model ? root.model.checklistTitle : ""
                        style: "body"
                        color: palette.windowText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: checklistMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.toggleChecklist()
                }
                CorvanaToolTip { text: root.model ? root.model.checklistHelp : ""; shown: checklistMouse.containsMouse }
            }

            CorvanaText {
                id: status
                objectName: "windowNoteStatus"
                anchors.right: moreButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - checklistButton.width - moreButton.width - 12 * 3 - 8 - 12)
                text: root.model ? root.model.statusText : ""
                style: "subheadline"
                tabularDigits: true
                maximumLineCount: 1
                elide: Text.ElideRight
                color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.56)
                MouseArea { id: statusMouse; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                CorvanaToolTip { text: status.text; shown: statusMouse.containsMouse }
            }

            Item {
                id: moreButton
                objectName: "windowMoreButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                width: 22
                height: parent.height
                enabled: root.model !== null && root.model.moreEnabled
                opacity: enabled ? 1 : 0.4
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: root.model ? root.model.moreHelp : ""
                Accessible.onPressAction: openMenu()
                function openMenu() {
                    if (!enabled)
                        return;
                    const point = moreButton.mapToGlobal(0, moreButton.height);
                    root.model.showMoreMenu(point.x, point.y);
                }
                // "ellipsis.circle": an ellipsis in a thin ring (the icon font has only a filled
                // disc for it, which reads as a dark tag with dots).
                Rectangle {
                    objectName: "windowMoreRing"
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    radius: width / 2
                    color: "transparent"
                    border.width: 1.2
                    border.color: palette.windowText
                    CorvanaSymbol {
                        anchors.centerIn: parent
                        name: "ellipsis"
                        pointSize: 9
                        color: palette.windowText
                    }
                }
                MouseArea {
                    id: moreMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: moreButton.openMenu()
                }
                CorvanaToolTip { text: root.model ? root.model.moreHelp : ""; shown: moreMouse.containsMouse }
            }
        }

        Rectangle {
            objectName: "noteDivider"
            width: parent.width
            height: 1
            color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.15)
        }

        NoteTextEditor {
            id: editorItem
            objectName: "windowNoteEditor"
            width: parent.width
            height: parent.height - toolbar.height - 1
            text: root.model ? root.model.text : ""
            fontSize: 13
            insetWidth: 14
            insetHeight: 14
            forceDark: false
            focusOnAppear: true
            accessibilityLabel: root.model ? root.model.editorLabel : ""
            focusRequest: root.model ? root.model.focusRequest : 0
            accent: palette.highlight
            maximumLength: root.model ? root.model.maximumLength : 0
            onTextEdited: (text) => root.model.writeText(text)
            onLimitReached: root.model.limitReached()
        }
    }
}
