import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.Clipboard

// The clipboard tab of the expanded panel: search, scope chips and Clear above one
// scrolling row of cards, or one of the empty states. It keeps no state: everything comes
// from a ClipboardTabModel over the app's clipboard service, the one the open panel hands
// in (`panelModels.clipboard`) or, without it, its own over the service handed in.
Item {
    id: root
    objectName: "clipboardView"
    // The app's clipboard service; none: the view shows nothing.
    property QtObject service: null
    property QtObject panelModels: null
    readonly property ClipboardTabModel model: panelModels && panelModels.clipboard ? panelModels.clipboard : ownTab
    readonly property QtObject cardService: model.service

    ClipboardTabModel {
        id: ownTab
        service: root.model === ownTab ? root.service : null
    }

    // Entering the header branch reads the paste permission again (once the change is
    // done: the answer changes what the header shows).
    readonly property bool showsHeader: root.model.historyEnabled
    onShowsHeaderChanged: if (showsHeader) Qt.callLater(root.model.refreshCanPaste)
    Component.onCompleted: if (showsHeader) root.model.refreshCanPaste()
    // A view kept by a closed panel reads it again when the panel shows it.
    onVisibleChanged: if (visible && showsHeader) root.model.refreshCanPaste()

    EmptyState {
        objectName: "historyOffState"
        anchors.centerIn: parent
        visible: !root.showsHeader
        symbol: "list.clipboard"
        title: root.model.emptyState === "historyOff" ? root.model.emptyTitle : ""
        Controls.Button {
            objectName: "turnOnButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: CorvanaKit.localized("Turn On")
            font: CorvanaType.font("footnote")
            padding: 4
            onClicked: root.model.turnOn()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.showsHeader
        spacing: 8

        RowLayout {
            objectName: "clipboardHeader"
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                objectName: "searchBox"
                Layout.preferredWidth: 220
                Layout.maximumWidth: 220
                Layout.preferredHeight: 22
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.1)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 5
                    CorvanaSymbol {
                        name: "magnifyingglass"
                        pointSize: 10
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                    TextInput {
                        id: search
                        objectName: "searchField"
                        Layout.fillWidth: true
                        text: root.model.query
                        font: CorvanaType.font("subheadline")
                        color: "white"
                        selectionColor: ClipboardLook.accent
                        clip: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: CorvanaKit.localized("Search clipboard")
                        Accessible.description: root.model.searchHelp
                        onTextEdited: root.model.query = text
                        Keys.onReturnPressed: root.model.submitSearch()
                        Keys.onEnterPressed: root.model.submitSearch()
                        Text {
                            objectName: "searchPlaceholder"
                            anchors.fill: parent
                            visible: search.text === ""
                            text: CorvanaKit.localized("Search clipboard")
                            textFormat: Text.PlainText
                            font: search.font
                            color: Qt.rgba(1, 1, 1, 0.4)
                            verticalAlignment: Text.AlignVCenter
                        }
                        HoverHandler { id: searchHover }
                        CorvanaToolTip { text: root.model.searchHelp; shown: searchHover.hovered; delay: 800 }
                    }
                    Item {
                        objectName: "clearSearchButton"
                        visible: root.model.showsClearSearch
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        Accessible.role: Accessible.Button
                        Accessible.name: CorvanaKit.localized("Clear search")
                        Accessible.onPressAction: root.model.clearSearch()
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            name: "xmark.circle.fill"
                            pointSize: 10
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.model.clearSearch()
                        }
                    }
                }
            }

            Row {
                objectName: "scopeChips"
                spacing: 2
                Repeater {
                    model: root.model.scopes
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "scopeChip_" + modelData.scope
                        width: 24
                        height: 22
                        radius: 6
                        color: Qt.rgba(1, 1, 1, modelData.selected ? 0.2 : 0)
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.selected: modelData.selected
                        Accessible.onPressAction: root.model.scope = modelData.scope
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            name: modelData.symbol
                            pointSize: 10
                            color: Qt.rgba(1, 1, 1, modelData.selected ? 1 : ClipboardLook.secondary)
                            Component.onCompleted: font.weight = Font.DemiBold
                        }
                        MouseArea {
                            id: chipMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: root.model.scope = modelData.scope
                        }
                        CorvanaToolTip { text: modelData.title; shown: chipMouse.containsMouse; delay: 800 }
                    }
                }
            }

            Item { Layout.fillWidth: true }

            Rectangle {
                id: clearButton
                objectName: "clearButton"
                enabled: root.model.clearEnabled
                opacity: enabled ? 1 : 0.4
                Layout.preferredWidth: clearRow.implicitWidth + 18
                Layout.preferredHeight: 22
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.12)
                Accessible.role: Accessible.Button
                Accessible.name: CorvanaKit.localized("Clear")
                Accessible.description: CorvanaKit.localized("Clear unpinned items")
                Accessible.onPressAction: if (enabled) root.model.clear()
                Row {
                    id: clearRow
                    anchors.centerIn: parent
                    spacing: 4
                    CorvanaSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "trash"
                        pointSize: 10
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: CorvanaKit.localized("Clear")
                        textFormat: Text.PlainText
                        font: CorvanaType.font("sectionLabel")
                        color: "white"
                    }
                }
                MouseArea {
                    id: clearMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.model.clear()
                }
                CorvanaToolTip { text: CorvanaKit.localized("Clear unpinned items"); shown: clearMouse.containsMouse; delay: 800 }
            }
        }

        Item {
            objectName: "clipboardBody"
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: root.model.emptyState === "emptyHistory" || root.model.emptyState === "noMatch"
                symbol: root.model.emptySymbol
                title: root.model.emptyTitle
            }

            ListView {
                id: cards
                objectName: "cardRow"
                anchors.fill: parent
                anchors.topMargin: 1
                anchors.bottomMargin: 1
                visible: root.model.emptyState === ""
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.model.cards
                // Half a card per wheel step.
                readonly property real wheelStep: (136 + spacing) / 2

                // How far the row is scrolled is kept in the tab's model when the row leaves
                // the screen, so a view made again (the panel releases its views a while after
                // closing) shows it as it was.
                property bool restored: false
                function restore() {
                    // Not before the cards are laid out: until then there is nothing to scroll.
                    if (restored || width <= 0 || count === 0 || contentWidth <= 0)
                        return
                    restored = true
                    const last = Math.max(0, contentWidth + leftMargin + rightMargin - width)
                    contentX = originX + Math.min(last, Math.max(0, root.model.scrollOffset))
                }
                function save() {
                    if (restored)
                        root.model.scrollOffset = contentX - originX
                }
                // Later in the turn: a model handed in resets the row's position after its
                // count changes.
                Component.onCompleted: Qt.callLater(restore)
                onWidthChanged: Qt.callLater(restore)
                onContentWidthChanged: Qt.callLater(restore)
                onCountChanged: Qt.callLater(restore)
                onVisibleChanged: if (!visible) save()
                Component.onDestruction: save()

                // A plain mouse wheel turns only vertically: over this row, which scrolls
                // only sideways, it scrolls sideways. Purely horizontal turns are the row's own.
                WheelHandler {
                    objectName: "cardRowWheel"
                    target: null
                    orientation: Qt.Vertical
                    onWheel: event => {
                        const vertical = Math.abs(event.angleDelta.y) >= Math.abs(event.angleDelta.x)
                        const pixels = vertical ? event.pixelDelta.y : event.pixelDelta.x
                        const angle = vertical ? event.angleDelta.y : event.angleDelta.x
                        const delta = pixels !== 0 ? pixels : angle / 120 * cards.wheelStep
                        const first = cards.originX - cards.leftMargin
                        const last = Math.max(first, cards.originX + cards.contentWidth + cards.rightMargin - cards.width)
                        cards.cancelFlick()
                        cards.contentX = Math.min(last, Math.max(first, cards.contentX - delta))
                    }
                }
                delegate: Item {
                    required property string itemId
                    required property bool secret
                    width: 136
                    height: cards.height
                    Loader {
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: parent.secret ? secretCard : historyCard
                        property string cardId: parent.itemId
                    }
                }
                add: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.InOutQuad } }
                remove: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad } }
                move: Transition { NumberAnimation { properties: "x"; duration: 150; easing.type: Easing.InOutQuad } }
                displaced: Transition { NumberAnimation { properties: "x"; duration: 200; easing.type: Easing.InOutQuad } }
            }
        }
    }

    Component {
        id: historyCard
        ClipboardCard {
            itemId: parent ? parent.cardId : ""
            service: root.cardService
        }
    }
    Component {
        id: secretCard
        ClipboardSecretCard {
            itemId: parent ? parent.cardId : ""
            service: root.cardService
        }
    }

    component EmptyState: Column {
        id: state
        property string symbol: ""
        property string title: ""
        spacing: 8
        CorvanaSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: state.symbol
            pointSize: 20
            color: Qt.rgba(1, 1, 1, ClipboardLook.emptySymbol)
            Component.onCompleted: font.weight = Font.Light
        }
        Text {
            objectName: "emptyTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 380)
            text: state.title
            textFormat: Text.PlainText
            font: CorvanaType.font("callout")
            color: Qt.rgba(1, 1, 1, ClipboardLook.secondary)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Component.onCompleted: font.weight = Font.Medium
        }
    }
}
