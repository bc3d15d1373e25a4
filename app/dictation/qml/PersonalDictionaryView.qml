import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation
import Orbly.App

// The "Personal Dictionary" window: the add row, the words (searched, selected, switched,
// edited and deleted), and the footer with the count, the last message and the import
// and export buttons. Everything goes through its model (a DictionaryEditorModel).
Rectangle {
    id: root
    objectName: "personalDictionaryView"

    property QtObject model: null
    // The ids a context menu acts on, and what it offers.
    property var menuState: ({ids: [], edit: false, toggleTitle: "", allEnabled: true})

    Corvana.themed: true
    color: Corvana.colors.background
    implicitWidth: 460
    implicitHeight: 520

    function select(id, extend) {
        if (!root.model) return
        let ids = extend ? root.model.selection.slice() : []
        const at = ids.indexOf(id)
        if (extend && at >= 0) ids.splice(at, 1)
        else ids.push(id)
        root.model.selection = ids
    }

    Connections {
        target: root.model
        function onFocusWrittenRequested() { writtenField.forceActiveFocus() }
    }

    Column {
        anchors.fill: parent

        Column {
            id: header
            x: 12
            width: parent.width - 24
            topPadding: 12
            bottomPadding: 12
            spacing: 8

            Row {
                width: parent.width
                spacing: 8
                Controls.TextField {
                    id: writtenField
                    objectName: "dictionaryWordField"
                    width: (parent.width - addButton.width - 16) / 2
                    placeholderText: DictationLibraryTexts.text("Word or phrase")
                    Accessible.name: placeholderText
                    text: root.model ? root.model.written : ""
                    onTextEdited: if (root.model) root.model.written = text
                    onAccepted: if (root.model) root.model.addWord()
                }
                Controls.TextField {
                    objectName: "dictionaryHeardField"
                    width: writtenField.width
                    placeholderText: DictationLibraryTexts.text("Heard as (optional)")
                    Accessible.name: placeholderText
                    text: root.model ? root.model.heard : ""
                    onTextEdited: if (root.model) root.model.heard = text
                    onAccepted: if (root.model) root.model.addWord()
                }
                Controls.Button {
                    id: addButton
                    objectName: "dictionaryAdd"
                    text: DictationLibraryTexts.text("Add")
                    highlighted: true
                    enabled: root.model ? root.model.canAdd : false
                    onClicked: root.model.addWord()
                }
            }
            CorvanaText {
                width: parent.width
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: DictationLibraryTexts.text("Fixes the spelling of what dictation hears: add a word with the “heard as” forms dictation writes instead, and each is written as the word.")
            }
        }

        Rectangle { width: parent.width; height: 1; color: Corvana.colors.separator }

        Item {
            id: body
            width: parent.width
            height: root.height - header.height - footer.height - 2

            Column {
                objectName: "dictionaryEmpty"
                visible: root.model ? root.model.empty : true
                anchors.centerIn: parent
                width: Math.min(280, parent.width - 40)
                spacing: 8
                CorvanaSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "character.book.closed"
                    pointSize: 28
                    color: Corvana.colors.textSecondary
                }
                CorvanaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: "headline"
                    text: DictationLibraryTexts.text("No words yet")
                }
                CorvanaText {
                    width: parent.width
                    style: "footnote"
                    color: Corvana.colors.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: DictationLibraryTexts.text("Add a word above, or import a list (one word per line, or “heard, written” pairs).")
                }
            }

            Column {
                objectName: "dictionaryListArea"
                visible: root.model ? !root.model.empty : false
                anchors.fill: parent

                Row {
                    x: 12
                    width: parent.width - 24
                    height: searchField.implicitHeight + 12
                    spacing: 6
                    CorvanaSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        color: Corvana.colors.textSecondary
                    }
                    Controls.TextField {
                        id: searchField
                        objectName: "dictionarySearch"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 30
                        background: null
                        placeholderText: DictationLibraryTexts.text("Search")
                        Accessible.name: placeholderText
                        text: root.model ? root.model.query : ""
                        onTextEdited: if (root.model) root.model.query = text
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Corvana.colors.separator }

                ListView {
                    id: list
                    objectName: "dictionaryList"
                    width: parent.width
                    height: parent.height - searchField.implicitHeight - 13
                    clip: true
                    focus: true
                    model: root.model ? root.model.rows : []
                    Keys.onDeletePressed: if (root.model) root.model.deleteSelection()
                    delegate: Rectangle {
                        id: rowBox
                        required property var modelData
                        readonly property bool selected: root.model ? root.model.selection.indexOf(modelData.id) >= 0 : false
                        width: list.width
                        height: wordRow.implicitHeight + 8
                        color: selected ? Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g, Corvana.colors.accent.b, 0.25)
                                        : "transparent"
                        DictionaryRow {
                            id: wordRow
                            x: 12
                            y: 4
                            width: parent.width - 24
                            written: modelData.written
                            spokenForms: modelData.spokenForms
                            isEnabled: modelData.isEnabled
                            onSetEnabled: function(enabled) { root.model.setEnabled(modelData.id, enabled) }
                        }
                        TapHandler {
                            id: rowTap
                            acceptedButtons: Qt.LeftButton
                            onTapped: {
                                list.forceActiveFocus()
                                root.select(rowBox.modelData.id, (rowTap.point.modifiers & Qt.ControlModifier) !== 0)
                            }
                            onDoubleTapped: root.model.openFor(rowBox.modelData.id)
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: {
                                root.menuState = root.model.menuFor(rowBox.modelData.id)
                                rowMenu.popup()
                            }
                        }
                    }
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Corvana.colors.separator }

        Item {
            id: footer
            width: parent.width
            height: Math.max(counts.implicitHeight, footerButtons.implicitHeight) + 16

            Column {
                id: counts
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - footerButtons.width - 32
                spacing: 2
                CorvanaText {
                    objectName: "dictionaryCount"
                    style: "footnote"
                    tabularDigits: true
                    color: Corvana.colors.textSecondary
                    text: root.model ? root.model.countText : ""
                }
                CorvanaText {
                    objectName: "dictionaryStatus"
                    width: parent.width
                    visible: text !== ""
                    style: "footnote"
                    color: Corvana.colors.textSecondary
                    wrapMode: Text.Wrap
                    text: root.model ? root.model.status : ""
                }
                Row {
                    objectName: "dictionaryConflict"
                    visible: root.model ? root.model.conflict !== "" : false
                    spacing: 4
                    CorvanaSymbol { name: "exclamationmark.triangle"; color: "orange"; pointSize: 11 }
                    CorvanaText {
                        objectName: "dictionaryConflictText"
                        style: "footnote"
                        color: "orange"
                        text: root.model ? root.model.conflict : ""
                    }
                }
            }
            Row {
                id: footerButtons
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Controls.Button {
                    objectName: "dictionaryImport"
                    text: DictationLibraryTexts.text("Import…")
                    font: CorvanaType.font("footnote", 1, false)
                    onClicked: root.model.importWords()
                }
                Controls.Button {
                    objectName: "dictionaryExport"
                    text: DictationLibraryTexts.text("Export…")
                    font: CorvanaType.font("footnote", 1, false)
                    enabled: root.model ? !root.model.empty : false
                    onClicked: root.model.exportWords()
                }
            }
        }
    }

    Controls.Menu {
        id: rowMenu
        objectName: "dictionaryRowMenu"
        // The list takes the keys again (the Delete key).
        onClosed: list.forceActiveFocus()
        Controls.MenuItem {
            objectName: "dictionaryMenuEdit"
            text: DictationLibraryTexts.text("Edit…")
            visible: root.menuState.edit
            height: visible ? implicitHeight : 0
            onTriggered: root.model.startEditing(root.menuState.ids[0])
        }
        Controls.MenuItem {
            objectName: "dictionaryMenuToggle"
            text: root.menuState.toggleTitle
            onTriggered: root.model.toggleEnabled(root.menuState.ids, root.menuState.allEnabled)
        }
        Controls.MenuSeparator {}
        Controls.MenuItem {
            objectName: "dictionaryMenuDelete"
            text: DictationLibraryTexts.text("Delete")
            onTriggered: root.model.deleteIDs(root.menuState.ids)
        }
    }

    DictionaryEntrySheet {
        anchors.fill: parent
        sheet: root.model ? root.model.sheet : null
    }
}
