import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Clipboard

// One history item without a secret: a preview by kind, a footer with the kind symbol,
// the copy time and the pin mark, and under the pointer the pin button and the first
// smart action. Everything it shows and does comes from ClipboardCardModel.
ClipboardAccessible {
    id: root
    property string itemId: ""
    property QtObject service: null
    property alias model: card

    readonly property bool hovering: mouse.containsMouse || pinMouse.containsMouse || chip.hovering
    objectName: "clipboardCard"
    width: 136
    height: 104

    name: card.summary
    description: card.accessibleHint
    hasDefaultAction: true
    actionNames: card.actionNames
    onPressed: card.copyBack()
    onActionRequested: title => card.triggerAction(title)
    Accessible.role: Accessible.Button
    Accessible.name: card.summary

    ClipboardCardModel {
        id: card
        itemId: root.itemId
        service: root.service
    }

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(1, 1, 1, root.hovering ? 0.16 : 0.09)
        border.color: Qt.rgba(ClipboardLook.yellow.r, ClipboardLook.yellow.g, ClipboardLook.yellow.b,
                              card.pinned ? 0.35 : 0)
        border.width: 1
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                card.showMenu(root.mapToGlobal(mouse.x, mouse.y))
            else
                card.pick(mouse.modifiers)
        }
    }
    CorvanaToolTip { text: card.help; shown: mouse.containsMouse && card.help !== ""; delay: 800 }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 5

        Loader {
            objectName: "cardPreview"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: card.previewKind === "swatch" ? swatchPreview
                           : card.previewKind === "text" ? textPreview
                           : card.previewKind === "link" ? linkPreview
                           : card.previewKind === "image" ? imagePreview
                           : card.previewKind === "files" ? filesPreview
                           : null
        }

        RowLayout {
            objectName: "cardFooter"
            Layout.fillWidth: true
            spacing: 4
            CorvanaSymbol {
                objectName: "footerSymbol"
                name: card.footerSymbol
                pointSize: 9
                color: Qt.rgba(1, 1, 1, ClipboardLook.secondary)
            }
            Text {
                objectName: "relativeTime"
                text: card.relativeTime
                textFormat: Text.PlainText
                font: CorvanaType.font("footnote")
                color: Qt.rgba(1, 1, 1, ClipboardLook.secondary)
                maximumLineCount: 1
            }
            Item { Layout.fillWidth: true }
            CorvanaSymbol {
                objectName: "pinnedMark"
                visible: card.pinned
                name: "pin.fill"
                pointSize: 9
                color: Qt.rgba(ClipboardLook.yellow.r, ClipboardLook.yellow.g, ClipboardLook.yellow.b, 0.85)
                Accessible.ignored: false
                Accessible.name: CorvanaKit.localized("Pinned")
            }
        }
    }

    // The pin button, top trailing, while hovering.
    Item {
        objectName: "pinButton"
        visible: root.hovering
        anchors.top: parent.top
        anchors.right: parent.right
        width: 28
        height: 28
        Accessible.role: Accessible.Button
        Accessible.name: card.pinLabel
        Accessible.onPressAction: card.togglePin()
        Rectangle {
            anchors.centerIn: parent
            width: 20
            height: 20
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.75)
            CorvanaSymbol {
                objectName: "pinButtonSymbol"
                anchors.centerIn: parent
                name: card.pinSymbol
                pointSize: 9
                color: "white"
            }
        }
        MouseArea {
            id: pinMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: card.togglePin()
        }
        CorvanaToolTip { text: card.pinLabel; shown: pinMouse.containsMouse; delay: 0 }
    }

    ClipboardSmartChip {
        id: chip
        objectName: "smartChip"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        shortTitle: card.chipShortTitle
        title: card.chipTitle
        opacity: root.hovering && card.chipShortTitle !== "" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        onPerform: card.performChip()
    }

    ClipboardCopiedBadge {
        anchors.centerIn: parent
        shown: card.copied
    }

    Component {
        id: swatchPreview
        ClipboardSwatch {
            objectName: "cardSwatch"
            color: card.swatchColor
            text: card.swatchText
        }
    }
    Component {
        id: textPreview
        Text {
            objectName: "cardText"
            text: card.text
            textFormat: Text.PlainText
            font: CorvanaType.font(card.textStyle, card.textScale)
            color: Qt.rgba(1, 1, 1, 0.92)
            wrapMode: Text.Wrap
            maximumLineCount: card.maxLines
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            clip: true
        }
    }
    Component {
        id: linkPreview
        Column {
            objectName: "cardLink"
            spacing: 3
            Row {
                spacing: 4
                width: parent.width
                CorvanaSymbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "link"
                    pointSize: 10
                    color: "white"
                }
                Text {
                    objectName: "linkLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    text: card.linkLabel
                    textFormat: Text.PlainText
                    font: CorvanaType.font("sectionLabel")
                    color: "white"
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "linkText"
                width: parent.width
                text: card.fittedLink(font, width, 3)
                textFormat: Text.PlainText
                font: CorvanaType.font("footnote")
                color: Qt.rgba(ClipboardLook.accent.r, ClipboardLook.accent.g, ClipboardLook.accent.b, 0.95)
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
            }
        }
    }
    Component {
        id: imagePreview
        Item {
            objectName: "cardImage"
            ClipboardImage {
                objectName: "cardThumbnail"
                anchors.fill: parent
                visible: card.hasThumbnail
                image: card.thumbnail
                radius: 4
            }
            CorvanaSymbol {
                objectName: "imagePlaceholder"
                anchors.centerIn: parent
                visible: !card.hasThumbnail
                name: "photo"
                pointSize: 22
                color: Qt.rgba(1, 1, 1, 0.5)
            }
        }
    }
    Component {
        id: filesPreview
        Row {
            objectName: "cardFiles"
            spacing: 6
            Item {
                width: 34
                height: 34
                ClipboardImage {
                    id: fileIcon
                    objectName: "fileIcon"
                    anchors.fill: parent
                    visible: drawsPicture
                    iconName: card.fileIcon
                }
                // Without an icon theme: the kind's own symbol.
                CorvanaSymbol {
                    objectName: "fileSymbol"
                    anchors.centerIn: parent
                    visible: !fileIcon.drawsPicture
                    name: card.footerSymbol
                    pointSize: 22
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }
            Column {
                width: parent.width - 40
                spacing: 2
                Text {
                    objectName: "fileSummary"
                    width: parent.width
                    text: card.summary
                    textFormat: Text.PlainText
                    font: CorvanaType.font("caption")
                    color: "white"
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "folderLine"
                    visible: text !== ""
                    width: parent.width
                    text: card.folderLine
                    textFormat: Text.PlainText
                    font: CorvanaType.font("monoSmall", 10 / 11)
                    color: Qt.rgba(1, 1, 1, 0.5)
                    maximumLineCount: 1
                    elide: Text.ElideLeft
                }
            }
        }
    }
}
