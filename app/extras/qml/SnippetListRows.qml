import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The user's snippets, one row each (title, preview, keyword, Edit, delete), dragged to
// reorder, with "Add Snippet…" below and the edit sheet over the window while one is
// edited. Everything it does goes through its list model (ExtrasSnippetListModel).
Column {
    id: root
    objectName: "snippetListRows"
    required property QtObject list
    // Looks texts up in the extras' table.
    required property QtObject texts

    width: parent ? parent.width : implicitWidth
    spacing: 8
    Component.onCompleted: list.shown()

    // What became of the snippets' file: set aside, left unread, or not saved yet.
    CorvanaText {
        objectName: "snippetNotice"
        width: root.width
        visible: text !== ""
        text: root.list.notice
        style: "footnote"
        color: Corvana.colors.text
        wrapMode: Text.Wrap
    }

    Repeater {
        id: rows
        objectName: "snippetRows"
        model: root.list
        delegate: Item {
            id: row
            required property int index
            required property string displayName
            required property string preview
            required property string keyword
            objectName: "snippetRow_" + index
            width: root.width
            implicitHeight: line.implicitHeight

            RowLayout {
                id: line
                width: parent.width
                spacing: 8
                Column {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2
                    CorvanaText {
                        objectName: "snippetTitle"
                        width: parent.width
                        text: row.displayName
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    CorvanaText {
                        objectName: "snippetPreview"
                        width: parent.width
                        style: "footnote"
                        color: Corvana.colors.textSecondary
                        text: row.preview
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
                CorvanaText {
                    objectName: "snippetKeyword"
                    Layout.alignment: Qt.AlignVCenter
                    visible: row.keyword !== ""
                    style: "monoSmall"
                    color: Corvana.colors.textSecondary
                    text: row.keyword
                }
                CorvanaButton {
                    objectName: "snippetEdit"
                    Layout.alignment: Qt.AlignVCenter
                    kind: "quiet"
                    text: root.texts.text("Edit")
                    onClicked: root.list.edit(row.index)
                }
                T.AbstractButton {
                    objectName: "snippetDelete"
                    Layout.alignment: Qt.AlignVCenter
                    hoverEnabled: true
                    implicitWidth: 22
                    implicitHeight: 22
                    Accessible.role: Accessible.Button
                    Accessible.name: root.texts.text("Delete Snippet")
                    contentItem: CorvanaSymbol {
                        name: "trash"
                        pointSize: 12
                    }
                    CorvanaToolTip { text: root.texts.text("Delete Snippet"); shown: parent.hovered; delay: 800 }
                    onClicked: root.list.remove(row.index)
                }
            }
            // A drag onto another row moves this one before it.
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        return
                    const steps = Math.round(drag.activeTranslation.y / (row.height + root.spacing))
                    if (steps !== 0) {
                        const destination = Math.max(0, Math.min(root.list.count, row.index + steps + (steps > 0 ? 1 : 0)))
                        root.list.move(row.index, destination)
                    }
                }
            }
        }
    }

    CorvanaButton {
        objectName: "addSnippet"
        text: root.texts.text("Add Snippet…")
        enabled: root.list.canAdd
        onClicked: root.list.add()
    }

    Controls.Popup {
        id: sheet
        objectName: "snippetSheet"
        parent: Controls.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Controls.Popup.NoAutoClose
        visible: root.list.editing
        padding: 0
        contentItem: SnippetEditor {
            list: root.list
            texts: root.texts
        }
    }
}
