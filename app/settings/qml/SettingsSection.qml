import QtQuick
import QtQuick.Layouts
import Corvana.UI

// A group of rows on a card, with an optional header above and footer below, as the
// settings forms show them. Positioners, not layouts, stack the sections and size the
// cards: Qt 6.4's layouts miss a nested layout that grows while they polish.
Column {
    id: section
    property string title: ""
    property string footer: ""
    property color footerColor: Corvana.colors.textSecondary
    default property alias rows: rowsColumn.data

    width: parent ? parent.width : 0
    spacing: 6

    CorvanaSectionHeader {
        objectName: "sectionHeader"
        x: 4
        width: parent.width - 4
        visible: section.title !== ""
        title: section.title
    }
    CorvanaCard {
        width: parent.width
        height: rowsColumn.implicitHeight + 2 * padding
        padding: 14
        ColumnLayout {
            id: rowsColumn
            width: parent.width
            spacing: 10
        }
    }
    CorvanaText {
        objectName: "sectionFooter"
        x: 4
        width: parent.width - 4
        visible: section.footer !== ""
        style: "footnote"
        color: section.footerColor
        wrapMode: Text.Wrap
        text: section.footer
    }
}
