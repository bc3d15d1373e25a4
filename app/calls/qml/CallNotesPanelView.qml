import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The call-notes panel's content: a dark rounded card 14 points inside the window with
// its header, the hiding banner, the current mode's content, the footer and the resize
// handle. `view` is the panel's CallNotesPanelViewModel; everything it decides is there.
Item {
    id: root
    property QtObject view
    readonly property QtObject ui: view ? view.ui : null
    readonly property QtObject actions: ui ? ui.actions : null
    readonly property Item surface: card
    readonly property color secondaryText: Qt.rgba(161 / 255, 161 / 255, 170 / 255, 1)

    Corvana.dark: true
    Accessible.name: view ? view.text("Call notes") : ""

    Binding { target: root.view; property: "increasedContrast"; value: NotchLook.increaseContrast }

    Rectangle {
        id: card
        objectName: "callNotesCard"
        anchors.fill: parent
        anchors.margins: 14
        radius: 22
        color: Qt.rgba(24 / 255, 24 / 255, 27 / 255, 1)
        border.width: root.view ? root.view.borderWidth : 0.5
        border.color: root.view ? root.view.borderColor : "transparent"

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: card.border.width

            // Header.
            Row {
                id: header
                objectName: "callNotesHeader"
                width: parent.width
                height: 44
                leftPadding: 12
                rightPadding: 12
                spacing: 8

                Rectangle {
                    objectName: "liveDot"
                    width: 7
                    height: 7
                    radius: 3.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.view ? root.view.dotColor : "grey"
                    Accessible.ignored: true
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 24 - 7 - 8 * 2 - tabRow.width - 4
                    Accessible.role: Accessible.StaticText
                    Accessible.name: titleText.text + (subtitleText.visible ? ", " + subtitleText.text : "")
                    Text {
                        id: titleText
                        objectName: "callNotesTitle"
                        width: parent.width
                        text: root.view ? root.view.title : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        id: subtitleText
                        objectName: "callNotesSubtitle"
                        width: parent.width
                        visible: text !== ""
                        text: root.view ? root.view.subtitle : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: root.secondaryText
                        font.pixelSize: 11
                    }
                }
                Row {
                    id: tabRow
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    SoftIconButton {
                        objectName: "notesTab"
                        symbol: "note.text"
                        diameter: 26
                        text: root.view ? root.view.text("Notes") : ""
                        toolTip: text
                        showsRestingFill: checked
                        checked: root.view ? root.view.notesSelected : false
                        checkable: false
                        Accessible.selected: checked
                        onClicked: root.view.selectNotes()
                    }
                    SoftIconButton {
                        objectName: "prompterTab"
                        symbol: "text.alignleft"
                        diameter: 26
                        text: root.view ? root.view.text("Teleprompter") : ""
                        toolTip: text
                        showsRestingFill: checked
                        checked: root.view ? root.view.prompterSelected : false
                        Accessible.selected: checked
                        onClicked: root.view.selectPrompter()
                    }
                    Repeater {
                        model: root.view ? root.view.tabs : []
                        SoftIconButton {
                            objectName: "extraTab"
                            required property var modelData
                            symbol: modelData.symbol
                            diameter: 26
                            text: modelData.title
                            toolTip: text
                            showsRestingFill: modelData.selected
                            checked: modelData.selected
                            Accessible.selected: checked
                            onClicked: root.view.selectTab(modelData.id)
                        }
                    }
                    SoftIconButton {
                        objectName: "pinButton"
                        symbol: root.view ? root.view.pinSymbol : "pin"
                        diameter: 26
                        text: root.view ? root.view.pinLabel : ""
                        toolTip: root.view ? root.view.pinHelp : ""
                        onClicked: root.actions.invokeTogglePin()
                    }
                    SoftIconButton {
                        id: moreButton
                        objectName: "moreButton"
                        symbol: "ellipsis"
                        diameter: 26
                        text: root.view ? root.view.text("More") : ""
                        toolTip: text
                        onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                    }
                    SoftIconButton {
                        objectName: "closeButton"
                        symbol: "xmark"
                        diameter: 26
                        text: root.view ? root.view.text("Hide call notes") : ""
                        toolTip: text
                        onClicked: root.actions.invokeClose()
                    }
                }
            }

            // The hiding banner.
            Row {
                id: banner
                objectName: "hidingBanner"
                width: parent.width
                height: visible ? 32 : 0
                leftPadding: 12
                rightPadding: 12
                spacing: 8
                visible: opacity > 0
                opacity: root.view && root.view.showsBanner ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: banner.width - 24 - 8 - keepOpen.width
                    text: root.view ? root.view.text("Call ended. Hiding soon.") : ""
                    color: root.secondaryText
                    font.pixelSize: 11
                }
                SoftCapsuleButton {
                    id: keepOpen
                    objectName: "keepOpenButton"
                    anchors.verticalCenter: parent.verticalCenter
                    prominence: "secondary"
                    size: "small"
                    text: root.view ? root.view.text("Keep Open") : ""
                    onClicked: root.actions.invokeKeepOpen()
                }
            }

            Rectangle {
                width: parent.width
                height: 0.5
                color: root.view ? root.view.separatorColor : "transparent"
            }

            // The mode's content.
            Item {
                id: contentArea
                objectName: "callNotesContent"
                width: parent.width
                height: column.height - header.height - banner.height - 1 - footer.height - handle.height
                clip: true

                Loader {
                    objectName: "noteEditorLoader"
                    anchors.fill: parent
                    visible: active
                    active: root.view && root.view.content === "notes"
                    sourceComponent: CallNoteEditor {
                        objectName: "callNoteEditor"
                        ui: root.ui
                        accessibilityLabel: root.view.text("Call note")
                    }
                }
                Loader {
                    objectName: "jarNoteLoader"
                    anchors.fill: parent
                    visible: active
                    active: root.view && root.view.content === "notesNote"
                    sourceComponent: NoteTextEditor {
                        objectName: "jarNoteEditor"
                        fontSize: 13
                        insetWidth: 12
                        insetHeight: 10
                        forceDark: true
                        focusOnAppear: false
                        focusRequest: 0
                        text: root.view.jarNoteText
                        accessibilityLabel: root.view.jarNoteLabel
                        onTextEdited: function (value) { root.view.jarNoteText = value; }
                    }
                }
                Loader {
                    objectName: "prompterPaneLoader"
                    anchors.fill: parent
                    visible: active
                    active: root.view && root.view.content === "prompter"
                    sourceComponent: TeleprompterPane {
                        objectName: "teleprompterPane"
                        ui: root.ui
                    }
                }
                Loader {
                    objectName: "tabLoader"
                    anchors.fill: parent
                    visible: active
                    active: root.view && root.view.content === "tab"
                    source: active ? root.view.tabContent : ""
                }
            }

            Rectangle {
                width: parent.width
                height: 0.5
                color: root.view ? root.view.separatorColor : "transparent"
            }

            // Footer.
            Row {
                id: footer
                objectName: "callNotesFooter"
                width: parent.width
                height: 32
                leftPadding: 12
                rightPadding: 12
                spacing: 6
                CorvanaSymbol {
                    objectName: "footerSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.view ? root.view.footerSymbol : ""
                    pointSize: 11
                    color: root.secondaryText
                    Accessible.ignored: true
                }
                Text {
                    objectName: "footerText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, footer.width - 24 - 6 * 3 - 14 - info.width - (stamp.visible ? stamp.width + 4 : 0))
                    text: root.view ? root.view.footerText : ""
                    color: root.secondaryText
                    font.pixelSize: 11
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 9
                    elide: Text.ElideRight
                }
                SoftIconButton {
                    id: info
                    objectName: "privacyInfoButton"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "info.circle"
                    diameter: 22
                    text: root.view ? root.view.text("What this does and doesn't hide") : ""
                    toolTip: text
                    onClicked: root.ui.showPrivacyInfo = !root.ui.showPrivacyInfo
                }
                SoftCapsuleButton {
                    id: stamp
                    objectName: "timeStampButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.view ? root.view.showsTimeStamp : false
                    prominence: "secondary"
                    size: "small"
                    keycap: root.view ? root.view.timeStampKeycap : ""
                    text: root.view ? root.view.text("Time stamp") : ""
                    CorvanaToolTip { text: root.view ? root.view.timeStampHelp : ""; shown: stamp.hovered }
                    onClicked: root.actions.invokeCapture()
                }
            }

            // The resize handle: dragging down makes the panel taller.
            Item {
                id: handle
                objectName: "resizeHandle"
                width: parent.width
                height: 10
                Accessible.role: Accessible.Slider
                Accessible.name: root.view ? root.view.text("Resize") : ""
                Accessible.onIncreaseAction: root.view.increment()
                Accessible.onDecreaseAction: root.view.decrement()
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.18)
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeVerCursor
                    property real startY: 0
                    property bool dragging: false
                    onPressed: function (mouse) { startY = mapToGlobal(mouse.x, mouse.y).y; dragging = false; }
                    onPositionChanged: function (mouse) {
                        const delta = mapToGlobal(mouse.x, mouse.y).y - startY;
                        if (!dragging && Math.abs(delta) < 1)
                            return;
                        dragging = true;
                        root.view.dragChanged(delta);
                    }
                    onReleased: function (mouse) {
                        if (dragging)
                            root.view.dragEnded(mapToGlobal(mouse.x, mouse.y).y - startY);
                        dragging = false;
                    }
                }
            }
        }

        // What the hiding does and does not cover.
        Rectangle {
            objectName: "privacyInfo"
            visible: root.ui ? root.ui.showPrivacyInfo : false
            anchors.bottom: parent.bottom
            anchors.bottomMargin: footer.height + handle.height
            x: 12
            width: Math.min(320, parent.width - 24)
            height: privacyColumn.implicitHeight + 32
            radius: 10
            color: Qt.rgba(44 / 255, 44 / 255, 48 / 255, 1)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.16)
            Column {
                id: privacyColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: root.view ? root.view.privacyHeadline : ""
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Text {
                    visible: text !== ""
                    text: root.view ? root.view.privacySubhead : ""
                    color: root.secondaryText
                    font.pixelSize: 12
                }
                Repeater {
                    model: root.view ? root.view.privacyBullets : []
                    Row {
                        required property string modelData
                        spacing: 6
                        Text { text: "•"; color: root.secondaryText; font.pixelSize: 12 }
                        Text {
                            width: privacyColumn.width - 14
                            wrapMode: Text.WordWrap
                            text: modelData
                            color: "white"
                            font.pixelSize: 12
                        }
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: root.view ? root.view.privacyNote : ""
                    color: root.secondaryText
                    font.pixelSize: 11
                }
            }
            TapHandler { onTapped: root.ui.showPrivacyInfo = false }
        }
    }

    // The menus live inside the card: the window is only a little larger than the card and
    // cut to it, so a menu that cascades or drops below the card would be clipped. Submenus
    // open over their parent menu; a menu taller than the card scrolls.
    component CardMenu: Controls.Menu {
        parent: card
        margins: 14 + 4
        cascade: false
        implicitWidth: 220
        delegate: Component { CardMenuItem {} }
        Component.onCompleted: contentItem.interactive = Qt.binding(() => contentItem.contentHeight > height - topPadding - bottomPadding)
    }
    component CardMenuItem: Controls.MenuItem {
        id: menuItem
        implicitHeight: 26
        font.pixelSize: 12
        // Note titles are the user's text: drawn plain, never as markup.
        contentItem: Text {
            readonly property real arrowPadding: menuItem.subMenu && menuItem.arrow ? menuItem.arrow.width + menuItem.spacing : 0
            readonly property real indicatorPadding: menuItem.checkable && menuItem.indicator ? menuItem.indicator.width + menuItem.spacing : 0
            leftPadding: !menuItem.mirrored ? indicatorPadding : arrowPadding
            rightPadding: menuItem.mirrored ? indicatorPadding : arrowPadding
            text: menuItem.text
            textFormat: Text.PlainText
            font: menuItem.font
            color: menuItem.highlighted ? menuItem.palette.highlightedText : menuItem.palette.windowText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
    component CardMenuSeparator: Controls.MenuSeparator {
        topPadding: 2
        bottomPadding: 2
    }
    CardMenu {
        id: moreMenu
        objectName: "moreMenu"
        CardMenu {
            id: templateMenu
            objectName: "templateMenu"
            title: root.view ? root.view.text("Template") : ""
        }
        CardMenu {
            id: opacityMenu
            objectName: "opacityMenu"
            title: root.view ? root.view.text("Opacity") : ""
        }
        CardMenuItem {
            text: root.view ? root.view.text("New Call Note") : ""
            onTriggered: root.actions.invokeNewNote()
        }
        CardMenuSeparator {}
        CardMenuItem {
            objectName: "callItem"
            text: root.view ? root.view.callItem : ""
            onTriggered: root.ui.hasCall ? root.actions.invokeEndCall() : root.actions.invokeStartCall()
        }
        CardMenuSeparator {}
        CardMenuItem {
            text: root.view ? root.view.text("Copy Note") : ""
            onTriggered: root.actions.invokeCopyNote()
        }
        CardMenuItem {
            text: root.view ? root.view.text("Show in File Manager") : ""
            onTriggered: root.actions.invokeRevealFolder()
        }
        CardMenuItem {
            text: root.view ? root.view.text("Call notes settings…") : ""
            onTriggered: root.actions.invokeOpenSettings()
        }

        // The recent and Notes submenus only while they have entries, after Opacity.
        function take(menu) {
            for (let i = 0; i < count; ++i) {
                if (menuAt(i) === menu) {
                    takeMenu(i);
                    return;
                }
            }
        }
        onAboutToShow: {
            take(recentMenu);
            take(jarMenu);
            let index = 2;
            if (recentMenu.count > 0)
                insertMenu(index++, recentMenu);
            if (jarMenu.count > 0)
                insertMenu(index, jarMenu);
        }
    }
    CardMenu {
        id: recentMenu
        objectName: "recentMenu"
        title: root.view ? root.view.text("Recent call notes") : ""
    }
    CardMenu {
        id: jarMenu
        objectName: "jarMenu"
        title: root.view ? root.view.text("Show a note from Notes") : ""
    }
    component Entries: Instantiator {
        required property Controls.Menu menu
        onObjectAdded: function (index, object) { menu.insertItem(index, object); }
        onObjectRemoved: function (index, object) { menu.removeItem(object); }
    }
    Entries {
        menu: templateMenu
        model: root.view ? root.view.templates : []
        CardMenuItem {
            required property var modelData
            text: modelData.title
            onTriggered: root.actions.invokeApplyTemplate(modelData.kind)
        }
    }
    Entries {
        menu: opacityMenu
        model: root.view ? root.view.opacities : []
        CardMenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked
            onTriggered: root.actions.invokeSetOpacity(modelData.value)
        }
    }
    Entries {
        menu: recentMenu
        model: root.view ? root.view.recent : []
        CardMenuItem {
            required property var modelData
            text: modelData.title
            onTriggered: root.actions.invokeOpen(modelData.key)
        }
    }
    Entries {
        menu: jarMenu
        model: root.view ? root.view.jarNotes : []
        CardMenuItem {
            required property var modelData
            text: modelData.title
            onTriggered: root.view.showJarNote(modelData.id)
        }
    }
}
