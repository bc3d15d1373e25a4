import QtQuick
import QtQuick.Layouts
import Corvana.UI

// A group of rows on an inset card, with an optional header above and footer below, as
// the settings forms show them. The card is flat (fill and hairline): a blurred shadow is
// painted on the CPU for every card, which held the window's first frame back by over a
// second. Positioners, not layouts, stack the sections and size the cards: Qt 6.4's
// layouts miss a nested layout that grows while they polish.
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
    Rectangle {
        readonly property real padding: 14
        width: parent.width
        height: rowsColumn.implicitHeight + 2 * padding
        radius: 18
        color: CorvanaKit.surface(Corvana.dark)
        border.width: Corvana.increasedContrast ? 1 : 0.5
        border.color: CorvanaKit.hairline(Corvana.dark, Corvana.increasedContrast)
        ColumnLayout {
            id: rowsColumn
            x: parent.padding
            y: parent.padding
            width: parent.width - 2 * parent.padding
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
