import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Activities

// The card that drops out of the notch for an event: an icon left of the cut-out, a
// value right of it, the detail row below. What to draw comes from PeekModel.
Item {
    id: root
    objectName: "peekView"

    property QtObject viewModel: null
    property real notchWidth: 0
    property real notchHeight: 0
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    property alias model: peek
    readonly property var icon: peek.icon
    readonly property var detail: peek.detail
    readonly property string detailKind: detail.kind !== undefined ? detail.kind : ""
    // A later feature's own views of its slot, by part.
    readonly property var slotViews: ({
        "dictation": {
            "peekIcon": "qrc:/Orbly/App/dictation/qml/DictationPeekIcon.qml",
            "peekDetail": "qrc:/Orbly/App/dictation/qml/DictationPeekDetail.qml"
        },
        "callTranscript": {
            "peekIcon": "qrc:/Orbly/App/transcripts/qml/CallTranscriptPeekIcon.qml",
            "peekDetail": "qrc:/Orbly/App/transcripts/qml/CallTranscriptPeekDetail.qml"
        }
    })
    function slotView(map, part) {
        return map.kind === "slot" && slotViews[map.feature] !== undefined
               && slotViews[map.feature][part] !== undefined ? slotViews[map.feature][part] : ""
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: peek.accessibleLabel

    PeekModel { id: peek; viewModel: root.viewModel }

    // Top row, level with the notch.
    Item {
        id: topRow
        width: parent.width
        height: root.notchHeight

        Item {
            objectName: "peekIconSlot"
            x: 16
            width: root.icon.slot !== undefined ? root.icon.slot
                   : iconSlot.item ? iconSlot.item.implicitWidth : iconSymbol.implicitWidth
            height: parent.height
            Loader {
                id: iconSlot
                objectName: "peekIconSlotView"
                anchors.verticalCenter: parent.verticalCenter
                active: root.slotView(root.icon, "peekIcon") !== ""
                source: root.slotView(root.icon, "peekIcon")
                onLoaded: item.activity = Qt.binding(() => root.icon.activity)
            }
            CorvanaSymbol {
                id: iconSymbol
                objectName: "peekIcon"
                anchors.verticalCenter: parent.verticalCenter
                x: 0
                visible: root.icon.kind === "symbol"
                name: root.icon.symbol !== undefined ? root.icon.symbol : ""
                pointSize: 13
                color: root.icon.color !== undefined ? root.icon.color : ActivityPalette.white
            }
        }
        Item {
            objectName: "peekCutout"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.notchWidth
            height: parent.height
        }
        Text {
            objectName: "peekValue"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: peek.value
            textFormat: Text.PlainText
            font: CorvanaType.font("callout", 1, true)
            color: ActivityPalette.white
            Component.onCompleted: font.weight = Font.DemiBold
        }
    }

    // Detail row.
    Item {
        id: detailRow
        anchors.top: topRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: 4

        Loader {
            id: detailLoader
            objectName: "peekDetail"
            anchors.verticalCenter: parent.verticalCenter
            anchors.horizontalCenter: parent.horizontalCenter
            // Each detail sets its own width from the room: a width set here from the
            // item's would be handed back to the item and loop.
            sourceComponent: root.detailKind === "text" ? textDetail
                           : root.detailKind === "bluetooth" ? bluetoothDetail
                           : root.detailKind === "volume" ? volumeDetail
                           : root.detailKind === "reminder" ? reminderDetail
                           : root.detailKind === "download" ? downloadDetail
                           : root.detailKind === "drive" ? driveDetail
                           : root.detailKind === "custom" ? customDetail
                           : root.detailKind === "slot" ? slotDetail
                           : null
        }
    }

    component DetailText: Text {
        textFormat: Text.PlainText
        maximumLineCount: 1
        color: ActivityPalette.white
        font: CorvanaType.font("callout")
        Layout.alignment: Qt.AlignVCenter
        Component.onCompleted: font.weight = Font.DemiBold
    }
    component StatusText: Text {
        textFormat: Text.PlainText
        maximumLineCount: 1
        font: CorvanaType.font("subheadline", 1, true)
        Layout.alignment: Qt.AlignVCenter
        Component.onCompleted: font.weight = Font.Medium
    }

    Component {
        id: slotDetail
        Loader {
            objectName: "peekDetailSlot"
            source: root.slotView(root.detail, "peekDetail")
            onLoaded: {
                item.activity = Qt.binding(() => root.detail.activity)
                item.room = Qt.binding(() => detailRow.width)
            }
        }
    }
    Component {
        id: textDetail
        DetailText {
            objectName: "detailText"
            width: Math.min(implicitWidth, detailRow.width)
            text: root.detail.text || ""
            color: root.detail.color || ActivityPalette.white
        }
    }
    Component {
        id: bluetoothDetail
        RowLayout {
            width: Math.min(implicitWidth, detailRow.width)
            spacing: 6
            DetailText {
                objectName: "detailName"
                text: root.detail.name || ""
                elide: Text.ElideMiddle
                Layout.maximumWidth: detailRow.width - status.implicitWidth - 6
            }
            StatusText {
                id: status
                objectName: "detailStatus"
                text: root.detail.status || ""
                color: root.detail.statusColor
            }
        }
    }
    Component {
        id: volumeDetail
        Row {
            id: segments
            objectName: "volumeSegments"
            readonly property int lit: root.detail.lit
            spacing: 3
            Accessible.role: Accessible.ProgressBar
            Accessible.name: root.detail.label || ""
            Accessible.description: root.detail.value || ""
            Repeater {
                model: root.detail.colors
                Rectangle {
                    objectName: "segment" + index
                    width: (detailRow.width - 3 * 15) / 16
                    height: 5
                    radius: 1.5
                    color: modelData
                    Accessible.ignored: true
                    Behavior on color {
                        enabled: !root.snapshot
                        ColorAnimation { duration: 120; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchLook.easeOut }
                    }
                }
            }
        }
    }
    Component {
        id: reminderDetail
        RowLayout {
            width: Math.min(implicitWidth, detailRow.width)
            spacing: 6
            DetailText {
                objectName: "detailTitle"
                text: root.detail.title || ""
                elide: Text.ElideRight
                Layout.maximumWidth: detailRow.width - reminderLabel.implicitWidth - 6
                HoverHandler { id: reminderHover }
                CorvanaToolTip { text: parent.text; shown: reminderHover.hovered; delay: 0 }
            }
            StatusText {
                id: reminderLabel
                objectName: "detailStatus"
                text: root.detail.label || ""
                color: root.detail.labelColor
            }
        }
    }
    Component {
        id: downloadDetail
        RowLayout {
            width: detailRow.width
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: root.detail.label || ""
            FileIcon {
                objectName: "fileIcon"
                path: root.detail.path || ""
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Accessible.ignored: true
            }
            DetailText {
                objectName: "detailName"
                text: root.detail.name || ""
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                HoverHandler { id: nameHover }
                CorvanaToolTip { text: parent.text; shown: nameHover.hovered; delay: 0 }
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            Row {
                objectName: "downloadButtons"
                spacing: 4
                HitZone.id: "peek.download"
                HitZone.presentation: "liveActivity"
                HitZone.enabled: true
                PeekButton {
                    objectName: "revealButton"
                    symbol: "magnifyingglass"
                    label: root.detail.revealLabel || ""
                    onClicked: peek.perform("reveal", root.detail.path)
                }
                PeekButton {
                    objectName: "openButton"
                    symbol: "arrow.up.forward.app"
                    label: root.detail.openLabel || ""
                    onClicked: peek.perform("open", root.detail.path)
                }
                PeekButton {
                    id: shelfButton
                    objectName: "addToShelfButton"
                    property bool added: false
                    visible: peek.canAddToShelf
                    enabled: !added
                    symbol: peek.addToShelfSymbol(added)
                    label: peek.addToShelfLabel(added)
                    onClicked: shelfButton.added = peek.addToShelf(root.detail.path, shelfButton.added)
                }
            }
        }
    }
    Component {
        id: driveDetail
        RowLayout {
            width: detailRow.width
            spacing: 6
            DetailText {
                objectName: "detailName"
                text: root.detail.name || ""
                elide: Text.ElideMiddle
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                Layout.fillWidth: true
                HoverHandler { id: driveHover }
                CorvanaToolTip { text: parent.text; shown: driveHover.hovered; delay: 0 }
            }
            StatusText {
                objectName: "detailStatus"
                text: root.detail.detail || ""
                color: root.detail.detailColor
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
            PeekButton {
                objectName: "ejectButton"
                visible: root.detail.showsEject === true
                symbol: "eject.fill"
                label: root.detail.ejectLabel || ""
                title: root.detail.ejectTitle || ""
                HitZone.id: "peek.drive"
                HitZone.presentation: "liveActivity"
                HitZone.enabled: visible
                onClicked: peek.perform("eject", root.detail.path)
            }
        }
    }
    Component {
        id: customDetail
        RowLayout {
            width: Math.min(implicitWidth, detailRow.width)
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: (root.detail.title || "") + ", " + (root.detail.detail || "")
            DetailText {
                objectName: "detailTitle"
                text: root.detail.title || ""
                elide: Text.ElideRight
                Layout.maximumWidth: detailRow.width - customStatus.implicitWidth - 6
                HoverHandler { id: titleHover }
                CorvanaToolTip { text: parent.text; shown: titleHover.hovered; delay: 0 }
            }
            StatusText {
                id: customStatus
                objectName: "detailStatus"
                text: root.detail.detail || ""
                color: root.detail.detailColor
                font: CorvanaType.font("subheadline")
            }
        }
    }
}
