import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Productivity

// The timers tab: on the left the Timer/Focus switch over the timer controls or the focus
// panel, in the middle the countdowns, on the right the stopwatch. Everything comes from
// the "timers" panel model; this view lays it out.
Item {
    id: root
    objectName: "timersView"

    property QtObject panelModels: null
    readonly property QtObject tab: panelModels && panelModels.timers ? panelModels.timers : null
    readonly property real leftWidth: 160
    readonly property real rightWidth: 130
    readonly property real spacing: 14

    // The timeline runs only while a view of it is on screen (a closed panel can keep it).
    property QtObject shownOn: null
    function follow() {
        const next = visible ? tab : null
        if (shownOn === next)
            return
        if (shownOn)
            shownOn.viewHidden()
        shownOn = next
        if (shownOn)
            shownOn.viewShown()
    }
    onTabChanged: follow()
    onVisibleChanged: follow()
    Component.onCompleted: follow()
    Component.onDestruction: if (shownOn) shownOn.viewHidden()

    Row {
        anchors.fill: parent
        spacing: root.spacing
        visible: root.tab !== null

        Column {
            objectName: "timersLeftColumn"
            width: root.leftWidth
            spacing: 6

            Row {
                objectName: "modePicker"
                width: parent.width
                height: 20
                spacing: 0
                Accessible.role: Accessible.PageTabList
                Accessible.name: root.tab ? root.tab.modeAccessibleName : ""
                Repeater {
                    model: root.tab ? root.tab.modeSegments : []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "modeSegment_" + modelData.value
                        width: parent.width / 2
                        height: parent.height
                        radius: 5
                        color: Qt.rgba(1, 1, 1, modelData.selected ? 0.18 : segmentMouse.containsMouse ? 0.08 : 0.04)
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.selected: modelData.selected
                        Accessible.onPressAction: root.tab.setMode(modelData.value)
                        CorvanaText {
                            anchors.centerIn: parent
                            text: modelData.title
                            style: "caption"
                            color: Qt.rgba(1, 1, 1, modelData.selected ? 1 : (root.tab ? root.tab.secondaryOpacity : 0.56))
                        }
                        MouseArea {
                            id: segmentMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: root.tab.setMode(modelData.value)
                        }
                    }
                }
            }

            Loader {
                id: focusPanel
                objectName: "focusPanelSlot"
                width: parent.width
                active: root.tab !== null && root.tab.showsFocus
                source: active ? root.tab.focusPanel : ""
            }
            Binding { target: focusPanel.item; property: "panelModels"; value: root.panelModels; when: focusPanel.item !== null && focusPanel.item.hasOwnProperty("panelModels") }
            Binding { target: focusPanel.item; property: "now"; value: root.tab ? root.tab.now : 0; when: focusPanel.item !== null && focusPanel.item.hasOwnProperty("now") }

            Column {
                objectName: "timerControls"
                width: parent.width
                spacing: 6
                visible: root.tab !== null && !root.tab.showsFocus

                DurationRulerView {
                    width: parent.width
                    ruler: root.tab ? root.tab.ruler : null
                    highContrast: root.tab ? root.tab.highContrast : false
                }

                Row {
                    objectName: "presetRow"
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: root.tab ? root.tab.presets : []
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "preset_" + index
                            width: (parent.width - 3 * 4) / 4
                            height: presetFace.implicitHeight + 6
                            radius: 6
                            color: Qt.rgba(1, 1, 1, presetMouse.pressed ? 0.16 : 0.10)
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.tooltip
                            Accessible.onPressAction: root.tab.startPreset(index)
                            CorvanaText {
                                id: presetFace
                                objectName: "presetFace"
                                anchors.centerIn: parent
                                text: modelData.face
                                style: "caption"
                                weight: Font.DemiBold
                                tabularDigits: true
                                color: "white"
                            }
                            MouseArea {
                                id: presetMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: root.tab.startPreset(index)
                            }
                            CorvanaToolTip { text: modelData.tooltip; shown: presetMouse.containsMouse; delay: 800 }
                        }
                    }
                }

                Row {
                    objectName: "customRow"
                    width: parent.width
                    spacing: 6

                    Rectangle {
                        objectName: "customFieldBox"
                        width: parent.width - startButton.width - parent.spacing
                        height: 22
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 5
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: 0.5
                        border.color: Qt.rgba(1, 1, 1, 0.2)
                        TextInput {
                            id: customField
                            objectName: "customField"
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            verticalAlignment: TextInput.AlignVCenter
                            text: root.tab ? root.tab.customText : ""
                            font: CorvanaType.font("subheadline")
                            color: "white"
                            selectionColor: NotchLook.accent
                            clip: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: root.tab ? root.tab.customAccessibleName : ""
                            onTextEdited: root.tab.customText = text
                            Keys.onReturnPressed: root.tab.startCustom()
                            Keys.onEnterPressed: root.tab.startCustom()
                            CorvanaText {
                                objectName: "customPlaceholder"
                                anchors.fill: parent
                                visible: customField.text === ""
                                text: root.tab ? root.tab.customPlaceholder : ""
                                style: "subheadline"
                                color: Qt.rgba(1, 1, 1, 0.4)
                                verticalAlignment: Text.AlignVCenter
                                lineHeightMode: Text.ProportionalHeight
                                lineHeight: 1
                                elide: Text.ElideRight
                            }
                        }
                        // The rejected duration's outline.
                        Rectangle {
                            objectName: "customInvalidOutline"
                            anchors.fill: parent
                            radius: 5
                            color: "transparent"
                            border.width: 1
                            border.color: root.tab && root.tab.customInvalid ? Qt.rgba(1, 0, 0, 0.8) : "transparent"
                        }
                    }

                    Rectangle {
                        id: startButton
                        objectName: "startButton"
                        width: 22
                        height: 22
                        radius: 11
                        color: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, startMouse.pressed ? 0.7 : 0.9)
                        Accessible.role: Accessible.Button
                        Accessible.name: root.tab ? root.tab.startTooltip : ""
                        Accessible.onPressAction: root.tab.startCustom()
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            name: "play.fill"
                            pointSize: 10
                            font.weight: Font.DemiBold
                            color: "black"
                        }
                        MouseArea {
                            id: startMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: root.tab.startCustom()
                        }
                        CorvanaToolTip { text: root.tab ? root.tab.startTooltip : ""; shown: startMouse.containsMouse; delay: 800 }
                    }
                }
            }
        }

        Rectangle {
            objectName: "timersHairline"
            width: 1
            height: parent.height
            color: Qt.rgba(1, 1, 1, root.tab ? root.tab.hairlineOpacity : 0.09)
            Accessible.ignored: true
        }

        Item {
            objectName: "timerList"
            width: Math.max(0, root.width - root.leftWidth - root.rightWidth - 2 - 4 * root.spacing)
            height: parent.height

            Flickable {
                objectName: "timerRows"
                anchors.fill: parent
                visible: root.tab !== null && root.tab.hasTimers
                contentHeight: rowsColumn.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // How far the rows are scrolled is kept in the tab's model when they leave
                // the screen, so a view made again (the panel releases its views a while after
                // closing) shows them as they were.
                property bool restored: false
                function restore() {
                    // Not before the rows are laid out: until then there is nothing to scroll.
                    if (restored || !root.tab || height <= 0 || !root.tab.hasTimers || contentHeight <= 0)
                        return
                    restored = true
                    contentY = Math.min(Math.max(0, contentHeight - height), Math.max(0, root.tab.scrollOffset))
                }
                function save() {
                    if (restored && root.tab)
                        root.tab.scrollOffset = contentY
                }
                Component.onCompleted: Qt.callLater(restore)
                onHeightChanged: Qt.callLater(restore)
                onContentHeightChanged: Qt.callLater(restore)
                onVisibleChanged: if (!visible) save()
                Component.onDestruction: save()
                Column {
                    id: rowsColumn
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: root.tab ? root.tab.rows : []
                        delegate: CountdownRow {
                            required property var modelData
                            width: rowsColumn.width
                            row: modelData
                            tab: root.tab
                        }
                    }
                    Item {
                        objectName: "clearFinishedButton"
                        visible: root.tab !== null && root.tab.showsClearFinished
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: clearText.implicitWidth + 8
                        height: clearText.implicitHeight + 4
                        Accessible.role: Accessible.Button
                        Accessible.name: clearText.text
                        Accessible.onPressAction: root.tab.clearFinished()
                        CorvanaText {
                            id: clearText
                            anchors.centerIn: parent
                            text: root.tab ? root.tab.clearFinishedTitle : ""
                            style: "footnote"
                            color: Qt.rgba(1, 1, 1, clearMouse.containsMouse ? 1 : (root.tab ? root.tab.secondaryOpacity : 0.56))
                        }
                        MouseArea {
                            id: clearMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: root.tab.clearFinished()
                        }
                    }
                }
            }

            Column {
                objectName: "timersEmpty"
                anchors.centerIn: parent
                width: parent.width
                spacing: 8
                visible: root.tab !== null && !root.tab.hasTimers
                CorvanaSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.tab ? root.tab.emptySymbol : ""
                    pointSize: 20
                    font.weight: Font.Light
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.faintOpacity : 0.32)
                }
                CorvanaText {
                    objectName: "timersEmptyText"
                    width: parent.width
                    text: root.tab ? root.tab.emptyText : ""
                    style: "subheadline"
                    weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, root.tab ? root.tab.secondaryOpacity : 0.56)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }

        Rectangle {
            width: 1
            height: parent.height
            color: Qt.rgba(1, 1, 1, root.tab ? root.tab.hairlineOpacity : 0.09)
            Accessible.ignored: true
        }

        StopwatchPanel {
            width: root.rightWidth
            model: root.tab ? root.tab.stopwatch : null
            tab: root.tab
        }
    }
}
