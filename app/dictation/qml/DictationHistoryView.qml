import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation
import Orbly.App

// The "Dictation History" window: search, the entries by day, the empty and off states
// and the footer. Everything comes from the window's model.
Rectangle {
    id: root
    objectName: "dictationHistoryView"

    property QtObject model: null
    property bool confirmClear: false

    Corvana.themed: true
    color: Corvana.colors.background
    implicitWidth: 480
    implicitHeight: 560

    Component.onCompleted: if (model) model.takeCorrectionRequest()
    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window && root.Window.window.visible && root.model)
                root.model.takeCorrectionRequest();
        }
    }

    readonly property string content: model ? model.content : "off"

    Column {
        anchors.fill: parent

        Item {
            id: above
            width: parent.width
            height: parent.height - footer.height - 1

            // Search bar and list.
            Column {
                anchors.fill: parent
                visible: root.content === "list"

                Row {
                    id: searchBar
                    x: 12
                    width: parent.width - 24
                    height: searchField.implicitHeight + 16
                    spacing: 6
                    CorvanaSymbol {
                        name: "magnifyingglass"
                        color: Corvana.colors.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Controls.TextField {
                        id: searchField
                        objectName: "historySearch"
                        width: parent.width - 30
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: DictationLibraryTexts.text("Search")
                        background: null
                        text: root.model ? root.model.query : ""
                        onTextEdited: if (root.model) root.model.query = text
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Corvana.colors.separator }

                Flickable {
                    id: list
                    objectName: "historyList"
                    width: parent.width
                    height: parent.height - searchBar.height - 1
                    clip: true
                    contentHeight: groups.implicitHeight + 16
                    Controls.ScrollBar.vertical: Controls.ScrollBar {}

                    Column {
                        id: groups
                        x: 16
                        y: 8
                        width: list.width - 32
                        spacing: 12
                        Repeater {
                            objectName: "historyGroups"
                            model: root.model ? root.model.dayGroups : []
                            delegate: Column {
                                objectName: "historyGroup"
                                width: groups.width
                                spacing: 2
                                property var group: modelData
                                CorvanaText {
                                    objectName: "historyDayLabel"
                                    style: "subheadline"
                                    weight: Font.Medium
                                    color: Corvana.colors.textSecondary
                                    text: group.label
                                }
                                Repeater {
                                    model: group.entries
                                    delegate: DictationHistoryRow {
                                        width: groups.width
                                        entry: modelData
                                        model: root.model
                                        hovered: root.model ? root.model.hovered : ""
                                        onHoverChanged: function(id, inside) { root.model.hoverChanged(id, inside) }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Empty state.
            Column {
                objectName: "historyEmpty"
                anchors.centerIn: parent
                visible: root.content === "empty"
                spacing: 8
                CorvanaSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "waveform"
                    pointSize: 28
                    color: Corvana.colors.textSecondary
                }
                CorvanaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: "headline"
                    text: DictationLibraryTexts.text("No dictations yet")
                }
            }

            // Off state.
            Column {
                objectName: "historyOff"
                anchors.centerIn: parent
                visible: root.content === "off"
                spacing: 8
                CorvanaSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "clock.arrow.circlepath"
                    pointSize: 28
                    color: Corvana.colors.textSecondary
                }
                CorvanaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: "headline"
                    text: DictationLibraryTexts.text("History is off")
                }
                CorvanaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(300, root.width - 40)
                    style: "footnote"
                    color: Corvana.colors.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: DictationLibraryTexts.text(
                                      "Turn it on to keep the text of your dictations on this computer. Audio is never kept.")
                }
                Controls.Button {
                    objectName: "turnOnHistory"
                    anchors.horizontalCenter: parent.horizontalCenter
                    highlighted: true
                    text: DictationLibraryTexts.text("Turn On History")
                    onClicked: if (root.model) root.model.turnOnHistory()
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Corvana.colors.separator }

        Item {
            id: footer
            width: parent.width
            height: deleteAll.implicitHeight + 16
            CorvanaText {
                objectName: "historyKeptFor"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                style: "footnote"
                color: Corvana.colors.textSecondary
                text: root.model ? root.model.keptFor : ""
            }
            Controls.Button {
                id: deleteAll
                objectName: "historyDeleteAll"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: DictationLibraryTexts.text("Delete All…")
                enabled: root.model ? root.model.canDeleteAll : false
                onClicked: root.confirmClear = true
            }
        }
    }

    // The Delete All confirmation.
    Rectangle {
        objectName: "historyConfirmClear"
        anchors.fill: parent
        visible: root.confirmClear
        color: "#66000000"
        MouseArea { anchors.fill: parent; onClicked: root.confirmClear = false }
        Rectangle {
            anchors.centerIn: parent
            width: 300
            height: confirmColumn.implicitHeight + 32
            radius: 10
            color: Corvana.colors.background
            border.color: Corvana.colors.separator
            MouseArea { anchors.fill: parent }
            Column {
                id: confirmColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                CorvanaText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    style: "headline"
                    text: DictationLibraryTexts.text("Delete all dictation history?")
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    Controls.Button {
                        text: DictationLibraryTexts.text("Cancel")
                        onClicked: root.confirmClear = false
                    }
                    Controls.Button {
                        objectName: "historyConfirmDeleteAll"
                        text: DictationLibraryTexts.text("Delete All")
                        onClicked: {
                            root.confirmClear = false;
                            if (root.model)
                                root.model.deleteAll();
                        }
                    }
                }
            }
        }
    }

    DictionaryEntrySheet {
        anchors.fill: parent
        sheet: root.model ? root.model.sheet : null
    }
}
