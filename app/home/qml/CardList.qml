import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell
import Orbly.Activities

// The dark pop-up list of the source and output pickers: rows with an icon, a title, a
// detail and a checkmark; with 5 rows or more it scrolls in a 104 pt viewport.
Rectangle {
    id: list
    property QtObject model
    readonly property var rows: model ? model.listRows : []
    readonly property var look: model ? model.listLook : ({})

    width: 228
    height: (model && model.listScrolls ? 104 : column.implicitHeight) + 8
    radius: 14
    color: Qt.rgba(0.085, 0.085, 0.085, 1)
    border.color: Qt.rgba(1, 1, 1, look.borderOpacity !== undefined ? look.borderOpacity : 0.09)
    border.width: look.borderWidth !== undefined ? look.borderWidth : 0.5

    Accessible.role: Accessible.List
    Accessible.name: model ? model.listLabel : ""
    Keys.onEscapePressed: if (model) model.closeList()
    focus: visible

    Rectangle {
        // The shadow, below the list.
        z: -1
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.55)
        opacity: 0.5
    }

    Flickable {
        objectName: "cardListScroll"
        anchors.fill: parent
        anchors.margins: 4
        contentHeight: column.implicitHeight
        interactive: list.model !== null && list.model.listScrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            width: parent.width
            Repeater {
                model: list.rows
                Controls.AbstractButton {
                    id: row
                    objectName: "cardListRow"
                    width: column.width
                    height: modelData.hasDetail ? 30 : 24
                    hoverEnabled: true
                    onHoveredChanged: hovered ? list.model.enterRow(modelData.id) : list.model.exitRow(modelData.id)
                    onClicked: list.model.openList === "sources" ? list.model.pickSource(modelData.id) : list.model.pickOutput(modelData.id)
                    Accessible.name: modelData.accessibleLabel
                    Accessible.selected: modelData.selected
                    CorvanaToolTip { text: modelData.tooltip; shown: parent.hovered; delay: 0 }
                    background: Rectangle {
                        radius: 7
                        color: list.model && list.model.hoveredRow === modelData.id ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    }
                    contentItem: Item {
                        Item {
                            id: icon
                            x: 8
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            opacity: modelData.iconOpacity
                            ArtworkImage { id: rowIcon; anchors.fill: parent; visible: modelData.hasImage }
                            Binding { target: rowIcon; property: "image"; value: modelData.image; when: modelData.hasImage }
                            CorvanaSymbol {
                                anchors.centerIn: parent
                                visible: !modelData.hasImage && modelData.symbol !== ""
                                name: modelData.symbol
                                pointSize: 11
                                font.weight: Font.Medium
                                color: "white"
                            }
                        }
                        Column {
                            anchors.left: icon.right
                            anchors.leftMargin: 8
                            anchors.right: check.left
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            CorvanaText {
                                width: parent.width
                                style: modelData.selected ? "sectionLabel" : "subheadline"
                                color: "white"
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                text: modelData.title
                            }
                            CorvanaText {
                                width: parent.width
                                visible: modelData.hasDetail
                                style: "footnote"
                                color: Qt.rgba(1, 1, 1, modelData.detailOpacity)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: modelData.detail
                            }
                        }
                        CorvanaSymbol {
                            id: check
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark"
                            pointSize: 9.5
                            font.bold: true
                            color: NotchLook.accent
                            opacity: modelData.selected ? 1 : 0
                        }
                    }
                }
            }
        }
    }
}
