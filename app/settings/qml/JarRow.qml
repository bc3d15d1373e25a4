import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// One jar of the Jars tab's list: handle, tile, title and description, the row's
// checkboxes and shortcut while the jar is on, and its switch. What shows and what is
// enabled is the model's decision (its `rows`). Dragging the row moves it in the list.
Item {
    id: row
    required property var modelData
    required property int index
    // The list: its indexAt(x, y), count and dragging flag.
    required property Item list
    required property QtObject model
    required property QtObject recorder

    objectName: "jarRow_" + modelData.jar
    implicitHeight: body.implicitHeight + 8
    z: dragArea.drag.active ? 10 : 0
    Accessible.role: Accessible.ListItem
    Accessible.name: modelData.title

    // Alternating backgrounds.
    Rectangle {
        anchors.fill: parent
        color: row.index % 2 === 1 ? SoftGlass.fill("rest", Corvana.dark, Corvana.increasedContrast) : "transparent"
    }

    // Under the controls: a press anywhere else on the row starts a drag.
    MouseArea {
        id: dragArea
        objectName: "dragArea"
        anchors.fill: parent
        cursorShape: drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        drag.target: body
        drag.axis: Drag.YAxis
        // The list does not take a row drag for a flick.
        preventStealing: true
        drag.onActiveChanged: row.list.dragging = drag.active
        property real pressY: 0
        onPressed: mouse => pressY = mouse.y
        onReleased: mouse => {
            // Where the pointer let go, not where the row was drawn last: a busy app folds a
            // quick drag's moves into one, which moves no row.
            const moved = mouse.y - pressY
            if (!drag.active && Math.abs(moved) < drag.threshold) {
                body.y = 4
                return
            }
            const centre = row.y + 4 + moved + body.height / 2
            const over = row.list.indexAt(row.width / 2, centre)
            let target = over
            if (over < 0)
                target = centre < 0 ? 0 : row.list.count - 1
            body.y = 4
            if (target === row.index)
                return
            // Dropped on a row below, it lands after that row.
            row.model.move([row.index], target > row.index ? target + 1 : target)
        }
    }

    Rectangle {
        anchors.fill: body
        visible: dragArea.drag.active
        radius: 8
        color: Corvana.colors.elevated
        border.width: 1
        border.color: Corvana.colors.separator
    }

    RowLayout {
        id: body
        x: 10
        y: 4
        width: parent.width - 20
        spacing: 10

        CorvanaSymbol {
            objectName: "dragHandle"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 6
            name: "line.3.horizontal"
            pointSize: 12
            color: Corvana.colors.textTertiary
        }

        Rectangle {
            objectName: "jarTile"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            radius: 7
            color: "black"
            Accessible.ignored: true
            CorvanaSymbol {
                objectName: "jarSymbol"
                anchors.centerIn: parent
                name: row.modelData.symbol
                pointSize: 12
                font.weight: Font.DemiBold
                color: row.modelData.symbolColor
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3

            CorvanaText {
                objectName: "jarTitle"
                Layout.fillWidth: true
                style: "callout"
                weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                text: row.modelData.title
            }
            CorvanaText {
                objectName: "jarSummary"
                Layout.fillWidth: true
                style: "footnote"
                color: Corvana.colors.textSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
                text: row.modelData.summary
                HoverHandler { id: summaryHover }
                CorvanaToolTip { text: parent.text; shown: summaryHover.hovered; delay: 800 }
            }
            RowLayout {
                objectName: "jarChecks"
                visible: row.modelData.showsChecks
                Layout.topMargin: 2
                spacing: 12

                SettingsCheckBox {
                    objectName: "panelCheck"
                    visible: row.modelData.showsPanel
                    enabled: row.modelData.panelEnabled
                    Layout.alignment: Qt.AlignVCenter
                    text: CorvanaKit.localized("Panel")
                    checked: row.modelData.inPanel
                    onFlipped: on => row.model.setInPanel(row.modelData.jar, on)
                }
                SettingsCheckBox {
                    objectName: "earsCheck"
                    visible: row.modelData.showsEars
                    Layout.alignment: Qt.AlignVCenter
                    text: CorvanaKit.localized("Ears")
                    checked: row.modelData.inEars
                    onFlipped: on => row.model.setInEars(row.modelData.jar, on)
                }
                HotKeyRecorder {
                    objectName: "jarRecorder"
                    visible: row.modelData.showsRecorder
                    Layout.alignment: Qt.AlignVCenter
                    recorder: row.recorder
                    target: row.modelData.jar
                    compact: true
                }
            }
        }

        SettingsToggle {
            objectName: "jarSwitch"
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 8
            small: true
            spacing: 0
            enabled: row.modelData.switchEnabled
            checked: row.modelData.enabled
            Accessible.name: row.modelData.switchName
            onFlipped: on => row.model.setEnabled(row.modelData.jar, on)
        }
    }
}
