import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// One finished dictation: its text, the time, the app and where a voice note went, the
// row buttons shown while the pointer is over it, and its context menu.
Item {
    id: row
    objectName: "historyRow"

    property var entry: ({})
    property QtObject model: null
    // The entry under the pointer, kept by the list.
    property string hovered: ""
    signal hoverChanged(string id, bool inside)

    readonly property bool showsButtons: hovered === entry.id
    readonly property bool copied: model !== null && model.copiedID === entry.id

    implicitHeight: column.implicitHeight + 8

    HoverHandler {
        onHoveredChanged: row.hoverChanged(row.entry.id, hovered)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.popup()
    }

    Column {
        id: column
        y: 4
        width: parent.width
        spacing: 4

        TextEdit {
            objectName: "historyRowText"
            width: parent.width
            text: row.entry.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: CorvanaType.font("body", 1, false)
            color: Corvana.colors.text
            // At most four lines.
            height: Math.min(implicitHeight, fontMetrics.lineSpacing * 4)
            clip: true
            FontMetrics { id: fontMetrics; font: CorvanaType.font("body", 1, false) }
        }

        Row {
            width: parent.width
            spacing: 6
            CorvanaText {
                id: meta
                objectName: "historyRowMeta"
                style: "subheadline"
                color: Corvana.colors.textSecondary
                text: row.entry.appName ? row.entry.time + " \u00B7 " + row.entry.appName : row.entry.time
                anchors.verticalCenter: parent.verticalCenter
            }
            CorvanaText {
                visible: row.entry.destination !== ""
                style: "subheadline"
                color: Corvana.colors.textSecondary
                text: "\u00B7"
                anchors.verticalCenter: parent.verticalCenter
            }
            CorvanaSymbol {
                visible: row.entry.destination !== ""
                name: row.entry.destinationSymbol
                pointSize: 12
                color: Corvana.colors.textSecondary
                Accessible.ignored: false
                Accessible.name: row.entry.destination
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                height: 1
                width: Math.max(8, parent.width - meta.implicitWidth - buttons.width - 40)
            }
            Row {
                id: buttons
                spacing: 4
                opacity: row.showsButtons ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

                Repeater {
                    model: [
                        { name: "copy", symbol: "doc.on.doc",
                          label: DictationLibraryTexts.text("Copy") },
                        { name: "insert", symbol: "text.insert",
                          label: DictationLibraryTexts.text("Insert Again") },
                        { name: "correct", symbol: "character.book.closed",
                          label: DictationLibraryTexts.text("Add Correction…") }
                    ]
                    delegate: Item {
                        objectName: "historyRowButton_" + modelData.name
                        property string symbol: modelData.name === "copy" && row.copied ? "checkmark" : modelData.symbol
                        width: 24
                        height: 22
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                        Accessible.onPressAction: row.act(modelData.name)
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            name: parent.symbol
                            pointSize: 12
                            font.weight: Font.DemiBold
                            color: Corvana.colors.textSecondary
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: row.act(modelData.name)
                        }
                        CorvanaToolTip { text: modelData.label; shown: area.containsMouse }
                    }
                }
            }
        }
    }

    function act(name) {
        if (!model)
            return;
        if (name === "copy")
            model.copyText(entry.id, true);
        else if (name === "insert")
            model.insertEntryAgain(entry.id);
        else if (name === "correct")
            model.addCorrection(entry.id);
    }

    Controls.Menu {
        id: menu
        objectName: "historyRowMenu"
        Controls.MenuItem {
            text: DictationLibraryTexts.text("Copy")
            onTriggered: row.model.copyText(row.entry.id, false)
        }
        Controls.MenuItem {
            text: DictationLibraryTexts.text("Insert Again")
            onTriggered: row.model.insertEntryAgain(row.entry.id)
        }
        Controls.MenuItem {
            text: DictationLibraryTexts.text("Add Correction…")
            onTriggered: row.model.addCorrection(row.entry.id)
        }
        Controls.MenuSeparator {}
        Controls.MenuItem {
            objectName: "historyRowDelete"
            text: DictationLibraryTexts.text("Delete")
            onTriggered: row.model.deleteEntry(row.entry.id)
        }
    }
}
