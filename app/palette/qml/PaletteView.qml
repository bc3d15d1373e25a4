import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell

// The command palette's card: the search field, the pinned shortcuts while nothing is
// typed, the ranked rows and the last failed shortcut. The card is as tall as its content at
// the top of the 460 × 440 panel; the rest stays transparent.
Item {
    id: root
    property QtObject palette
    readonly property QtObject runner: palette ? palette.runner : null
    readonly property bool highContrast: NotchLook.increaseContrast || Corvana.increasedContrast
    readonly property real secondary: palette ? palette.secondaryOpacity(highContrast) : 0.56
    readonly property real tertiary: palette ? palette.tertiaryOpacity(highContrast) : 0.32
    readonly property color failureRed: Qt.rgba(1.0, 0.42, 0.40, 1)
    // Without a compositing manager the window is cut to the card.
    readonly property Item surface: card

    Corvana.dark: true

    function reweighted(f, weight) {
        return Qt.font({family: f.family, pointSize: f.pointSize, weight: weight})
    }
    function statusOf(name) {
        if (!root.runner || name === "")
            return null
        const status = root.runner.status[name]
        return status === undefined ? null : status
    }

    Keys.onEscapePressed: if (root.palette) root.palette.close()

    Connections {
        target: root.palette
        function onFocusRequestChanged() { field.forceActiveFocus() }
    }
    Component.onCompleted: field.forceActiveFocus()

    component Separator: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Qt.rgba(1, 1, 1, root.palette ? root.palette.separatorOpacity(root.highContrast) : 0.09)
    }

    component StatusIcon: Item {
        id: icon
        property var status: null
        width: 14
        height: 14
        Accessible.ignored: true
        CorvanaSymbol {
            anchors.centerIn: parent
            visible: icon.status === null || icon.status.state !== "running"
            name: icon.status === null ? "square.stack.3d.up"
                  : icon.status.state === "succeeded" ? "checkmark" : "xmark"
            pointSize: 10
            font.weight: icon.status === null ? Font.Medium : Font.Bold
            color: icon.status === null ? Qt.rgba(1, 1, 1, root.tertiary)
                   : icon.status.state === "succeeded" ? NotchLook.accent : root.failureRed
        }
        Controls.BusyIndicator {
            objectName: "statusSpinner"
            anchors.fill: parent
            padding: 0
            visible: icon.status !== null && icon.status.state === "running"
            running: visible
        }
    }

    Rectangle {
        id: card
        objectName: "paletteCard"
        x: 12
        y: 12
        width: root.width - 24
        height: column.implicitHeight
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.97)

        Column {
            id: column
            width: parent.width

            // Search row.
            Item {
                width: parent.width
                height: 48
                CorvanaSymbol {
                    id: glass
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    pointSize: 14
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, root.tertiary)
                    Accessible.ignored: true
                }
                TextInput {
                    id: field
                    objectName: "paletteField"
                    x: glass.x + glass.width + 10
                    width: parent.width - x - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.palette ? root.palette.query : ""
                    font: CorvanaType.font("title3")
                    color: "white"
                    clip: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: CorvanaKit.localized("Command")
                    onTextEdited: if (root.palette) root.palette.query = text
                    Keys.onUpPressed: root.palette.moveUp()
                    Keys.onDownPressed: root.palette.moveDown()
                    Keys.onReturnPressed: root.palette.submit()
                    Keys.onEnterPressed: root.palette.submit()
                    Keys.onEscapePressed: root.palette.close()
                    Text {
                        anchors.fill: parent
                        visible: field.text === ""
                        text: CorvanaKit.localized("Type a command")
                        textFormat: Text.PlainText
                        font: field.font
                        color: Qt.rgba(1, 1, 1, root.tertiary)
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            // Pinned shortcuts.
            Separator { visible: pinnedGrid.visible }
            Grid {
                id: pinnedGrid
                objectName: "pinnedShortcuts"
                visible: root.palette !== null && root.palette.pinned.length > 0
                x: 10
                width: parent.width - 20
                topPadding: 10
                bottomPadding: 10
                columns: 4
                spacing: 6
                Accessible.role: Accessible.Grouping
                Accessible.name: CorvanaKit.localized("Pinned shortcuts")
                Repeater {
                    model: root.palette ? root.palette.pinned : []
                    delegate: Rectangle {
                        id: chip
                        objectName: "pinnedChip"
                        required property string modelData
                        readonly property var status: root.statusOf(modelData)
                        readonly property bool running: status !== null && status.state === "running"
                        width: (pinnedGrid.width - 3 * pinnedGrid.spacing) / 4
                        height: 28
                        radius: 8
                        color: Qt.rgba(1, 1, 1, chipHover.hovered ? 0.12 : 0.07)
                        Accessible.role: Accessible.Button
                        Accessible.name: CorvanaKit.localizedFormat("Run %@", [modelData])
                        Accessible.description: status === null ? ""
                            : status.state === "running" ? CorvanaKit.localized("Running")
                            : status.state === "succeeded" ? CorvanaKit.localized("Done")
                            : CorvanaKit.localizedFormat("Failed: %@", [status.message])
                        StatusIcon {
                            id: chipIcon
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            status: chip.status
                        }
                        Text {
                            x: chipIcon.x + chipIcon.width + 6
                            width: parent.width - x - 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: root.reweighted(CorvanaType.font("subheadline"), Font.Medium)
                            color: "white"
                        }
                        HoverHandler { id: chipHover }
                        TapHandler {
                            enabled: !chip.running
                            onTapped: root.palette.runPinned(chip.modelData)
                        }
                        CorvanaToolTip {
                            text: chip.status !== null && chip.status.state === "failed"
                                  ? chip.modelData + ": " + chip.status.message : chip.modelData
                            shown: chipHover.hovered
                            delay: 800
                        }
                    }
                }
            }

            Separator {}

            // The rows, or the empty state.
            Column {
                id: rows
                objectName: "paletteRows"
                visible: root.palette !== null && root.palette.rows.length > 0
                x: 6
                width: parent.width - 12
                topPadding: 6
                bottomPadding: 6
                spacing: 2
                Accessible.role: Accessible.List
                Accessible.name: CorvanaKit.localized("Commands")
                Repeater {
                    model: root.palette ? root.palette.rows : []
                    delegate: Rectangle {
                        id: row
                        objectName: "paletteRow"
                        required property var modelData
                        required property int index
                        readonly property bool highlighted: root.palette !== null && root.palette.highlighted === index
                        readonly property var status: root.statusOf(modelData.shortcut)
                        width: rows.width
                        height: 30
                        radius: 8
                        color: highlighted ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.subtitle === "" ? modelData.title
                                         : modelData.title + ", " + modelData.subtitle
                        Accessible.selected: highlighted
                        CorvanaSymbol {
                            id: rowSymbol
                            x: 10
                            width: 18
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.symbol
                            pointSize: 13
                            font.weight: Font.Medium
                            color: row.highlighted ? "white" : Qt.rgba(1, 1, 1, root.secondary)
                            Accessible.ignored: true
                        }
                        Text {
                            id: rowTitle
                            objectName: "rowTitle"
                            x: rowSymbol.x + 18 + 10
                            width: Math.min(implicitWidth, parent.width - x - 10 - 8 - 14)
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: root.reweighted(CorvanaType.font("body"), Font.Medium)
                            color: "white"
                        }
                        Text {
                            objectName: "rowSubtitle"
                            visible: text !== ""
                            x: rowTitle.x + rowTitle.width + 10
                            width: Math.max(0, parent.width - x - 10 - 8 - 14)
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: CorvanaType.font("callout")
                            color: Qt.rgba(1, 1, 1, root.secondary)
                        }
                        StatusIcon {
                            objectName: "rowStatus"
                            visible: row.status !== null
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            status: row.status
                        }
                        CorvanaSymbol {
                            objectName: "rowReturn"
                            visible: row.status === null && row.highlighted
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: "return"
                            pointSize: 11
                            font.weight: Font.DemiBold
                            color: Qt.rgba(1, 1, 1, root.tertiary)
                            Accessible.ignored: true
                        }
                        HoverHandler {
                            id: rowHover
                            onHoveredChanged: if (hovered) root.palette.hoverRow(row.index)
                        }
                        TapHandler { onTapped: root.palette.runRow(row.index) }
                        CorvanaToolTip {
                            text: row.modelData.subtitle === "" ? row.modelData.title
                                  : row.modelData.title + " " + row.modelData.subtitle
                            shown: rowHover.hovered
                            delay: 800
                        }
                    }
                }
            }
            Item {
                objectName: "paletteEmpty"
                visible: !rows.visible
                width: parent.width
                height: 36
                Text {
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    text: CorvanaKit.localized("No matching commands")
                    textFormat: Text.PlainText
                    font: CorvanaType.font("callout")
                    color: Qt.rgba(1, 1, 1, root.secondary)
                }
            }

            // The last failed shortcut.
            Separator { visible: failure.visible }
            Item {
                id: failure
                objectName: "paletteFailure"
                visible: root.runner !== null && root.runner.hasFailure
                width: parent.width
                height: failureText.implicitHeight + 20
                Accessible.role: Accessible.StaticText
                Accessible.name: failureText.text
                CorvanaSymbol {
                    id: failureSymbol
                    x: 16
                    y: 10 + failureText.baselineOffset - baselineOffset
                    name: "xmark.circle.fill"
                    pointSize: 11
                    color: root.failureRed
                    Accessible.ignored: true
                }
                Text {
                    id: failureText
                    objectName: "failureText"
                    x: failureSymbol.x + failureSymbol.width + 8
                    y: 10
                    width: parent.width - x - 16
                    text: root.runner && root.runner.hasFailure
                          ? root.runner.failureName + ": " + root.runner.failureMessage : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: CorvanaType.font("subheadline")
                    color: Qt.rgba(1, 1, 1, root.secondary)
                    HoverHandler { id: failureHover }
                    CorvanaToolTip {
                        text: root.runner ? root.runner.failureMessage : ""
                        shown: failureHover.hovered
                        delay: 800
                    }
                }
            }
        }

        // Qt strokes the border inside the edge.
        Rectangle {
            objectName: "paletteBorder"
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: root.palette ? root.palette.borderWidth(root.highContrast) : 0.5
            border.color: Qt.rgba(1, 1, 1, root.palette ? root.palette.borderOpacity(root.highContrast) : 0.09)
        }
    }
}
