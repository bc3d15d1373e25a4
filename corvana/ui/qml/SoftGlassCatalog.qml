import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI

// The gallery of the soft-glass components, in six captioned sections.
Item {
    id: root
    objectName: "softGlassCatalog"
    property string segment: "Day"
    property string note: ""
    property bool showsCard: true

    readonly property bool dark: Corvana.dark
    readonly property color grey: Qt.rgba(142 / 255, 142 / 255, 147 / 255, 1)

    function tr(key) { return CorvanaKit.localized(key) }
    function withOpacity(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }

    implicitWidth: 640
    implicitHeight: 760

    Rectangle {
        objectName: "catalogBackground"
        anchors.fill: parent
        color: root.dark ? Qt.rgba(0.11, 0.11, 0.11, 1) : Qt.rgba(0.965, 0.965, 0.965, 1)
    }

    component Caption: Text {
        font: CorvanaType.systemFont(11, "medium")
        color: Corvana.colors.textSecondary
        textFormat: Text.PlainText
    }
    component CatalogIconButton: SoftIconButton {
        diameter: 28
        cornerRadius: -1
        showsRestingFill: false
    }

    Flickable {
        id: scroller
        objectName: "catalogScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

        Column {
            id: page
            x: 32
            y: 32
            spacing: 24

            // 1. Panel with an input dock.
            Column {
                spacing: 8
                Caption { text: "Panel · softGlassPanel(radius: 28, elevation: .floating) + SoftInputDock(surface: .inset)" }
                SoftGlassPanel {
                    objectName: "chatPanel"
                    radius: 28
                    elevation: "floating"
                    width: 344
                    height: chat.implicitHeight + 24
                    Column {
                        id: chat
                        x: 12
                        y: 12
                        width: 320
                        spacing: 12
                        Item {
                            width: parent.width
                            height: 30
                            Row {
                                spacing: 10
                                anchors.verticalCenter: parent.verticalCenter
                                Rectangle {
                                    width: 28; height: 28; radius: 14
                                    color: root.withOpacity(root.grey, 0.4)
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: root.tr("Vuze")
                                        font: CorvanaType.systemFont(13, "semibold")
                                        color: Corvana.colors.text
                                    }
                                    Row {
                                        spacing: 5
                                        Rectangle {
                                            objectName: "statusDot"
                                            width: 6; height: 6; radius: 3
                                            color: SoftGlass.positive(root.dark)
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: root.tr("Active now")
                                            font: CorvanaType.systemFont(11)
                                            color: Corvana.colors.textSecondary
                                        }
                                    }
                                }
                            }
                            CatalogIconButton {
                                symbol: "arrow.up.left.and.arrow.down.right"
                                text: "Open window"
                                toolTip: "Open window"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: root.tr("Today 9:41")
                            font: CorvanaType.systemFont(12, "medium")
                            color: Corvana.colors.textTertiary
                        }
                        SoftGlassCard {
                            radius: 20
                            padding: -1
                            elevation: "card"
                            width: parent.width
                            height: 120
                            Rectangle {
                                width: 320; height: 120; radius: 20
                                color: root.withOpacity(root.grey, 0.25)
                            }
                        }
                        SoftInputDock {
                            objectName: "catalogDock"
                            width: parent.width
                            surface: "inset"
                            radius: 18
                            placeholder: root.tr("Note to Vuze…")
                            text: root.note
                            onTextChanged: root.note = text
                            leading: [
                                CatalogIconButton { symbol: "waveform"; text: "Voice note"; toolTip: "Voice note" },
                                CatalogIconButton { symbol: "record.circle"; text: "Record"; toolTip: "Record" },
                                CatalogIconButton { symbol: "plus"; text: "Attach"; toolTip: "Attach" },
                                CatalogIconButton { symbol: "video"; text: "Video"; toolTip: "Video" }
                            ]
                            trailing: [
                                SoftCapsuleButton { text: root.tr("Drop"); prominence: "secondary"; size: "regular"; keycap: "↩" }
                            ]
                        }
                    }
                }
            }

            // 2. Buttons.
            Column {
                spacing: 8
                Caption { text: "Buttons · softCapsule / softIcon" }
                Row {
                    spacing: 8
                    SoftCapsuleButton { anchors.verticalCenter: parent.verticalCenter; objectName: "buttonPrimary"; text: root.tr("Primary"); prominence: "primary" }
                    SoftCapsuleButton { anchors.verticalCenter: parent.verticalCenter; objectName: "buttonAccent"; text: root.tr("Accent"); prominence: "accent" }
                    SoftCapsuleButton { anchors.verticalCenter: parent.verticalCenter; text: root.tr("Drop"); prominence: "secondary"; keycap: "↩" }
                    SoftCapsuleButton { anchors.verticalCenter: parent.verticalCenter; text: root.tr("Large"); prominence: "primary"; size: "large" }
                    SoftCapsuleButton { anchors.verticalCenter: parent.verticalCenter; objectName: "buttonDisabled"; text: root.tr("Disabled"); prominence: "secondary"; enabled: false }
                    CatalogIconButton { symbol: "gearshape"; text: "Settings"; toolTip: "Settings"; anchors.verticalCenter: parent.verticalCenter }
                    SoftIconButton {
                        symbol: "square.and.arrow.up"
                        text: root.tr("Share")
                        diameter: 28
                        cornerRadius: 8
                        showsRestingFill: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            // 3. Segmented control.
            Column {
                spacing: 8
                Caption { text: "Segmented · SoftSegmented" }
                SoftSegmented {
                    objectName: "catalogSegmented"
                    options: ["Day", "Week", "Month"]
                    selection: root.segment
                    onSelected: option => root.segment = option
                }
            }

            // 4. Toolbar in a glass group.
            Column {
                spacing: 8
                Caption { text: "Bar · softGlassPanel(radius: 22) in SoftGlassGroup" }
                SoftGlassGroup {
                    SoftGlassPanel {
                        radius: 22
                        elevation: "panel"
                        width: bar.implicitWidth + 16
                        height: bar.implicitHeight + 12
                        Row {
                            id: bar
                            x: 8
                            y: 6
                            spacing: 4
                            CatalogIconButton { symbol: "rectangle.dashed"; text: "Area"; toolTip: "Area"; anchors.verticalCenter: parent.verticalCenter }
                            CatalogIconButton { symbol: "macwindow"; text: "Window"; toolTip: "Window"; anchors.verticalCenter: parent.verticalCenter }
                            CatalogIconButton { symbol: "display"; text: "Screen"; toolTip: "Screen"; anchors.verticalCenter: parent.verticalCenter }
                            Rectangle {
                                width: 1; height: 16
                                color: Corvana.colors.separator
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            SoftCapsuleButton {
                                text: root.tr("Capture"); prominence: "accent"; size: "small"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }

            // 5. Hoverable cards that fade in one after another.
            Column {
                spacing: 8
                Caption { text: "Card · softGlassCard() + softHover() + softAppear(delay:)" }
                Row {
                    spacing: 12
                    Repeater {
                        model: 3
                        delegate: SoftAppear {
                            required property int index
                            objectName: "cardAppear" + index
                            delay: index * SoftGlass.motionTokens.staggerStep
                            SoftHover {
                                effect: "lift"
                                liftScale: 1.02
                                SoftGlassCard {
                                    radius: 16
                                    padding: 12
                                    elevation: "card"
                                    Column {
                                        width: 150
                                        spacing: 4
                                        Text {
                                            objectName: "cardTitle" + index
                                            text: CorvanaKit.localizedFormat("Card %lld", [index + 1])
                                            font: CorvanaType.systemFont(13, "semibold")
                                            color: Corvana.colors.text
                                        }
                                        Text {
                                            text: root.tr("Hairline, tight shadow")
                                            font: CorvanaType.systemFont(11)
                                            color: Corvana.colors.textSecondary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // 6. A panel that comes and goes with the soft-glass transition.
            Column {
                spacing: 8
                Caption { text: "Transition · .softAppear(reduceMotion:)" }
                Item {
                    objectName: "transitionFrame"
                    width: 344
                    height: 110
                    Column {
                        spacing: 8
                        SoftCapsuleButton {
                            id: toggle
                            objectName: "transitionToggle"
                            prominence: "secondary"
                            size: "small"
                            text: root.showsCard ? root.tr("Hide") : root.tr("Show")
                            onClicked: {
                                // The animation follows the value before the toggle.
                                presence.animation = SoftGlass.motion(root.showsCard ? "dismiss" : "appear", false)
                                root.showsCard = !root.showsCard
                            }
                        }
                        SoftAppearPresence {
                            id: presence
                            objectName: "transitionPanel"
                            shown: root.showsCard
                            reduceMotion: false
                            SoftGlassPanel {
                                radius: 22
                                elevation: "floating"
                                width: popoverText.implicitWidth + 32
                                height: popoverText.implicitHeight + 32
                                Text {
                                    id: popoverText
                                    x: 16
                                    y: 16
                                    text: root.tr("Popover-like panel")
                                    font: CorvanaType.systemFont(13)
                                    color: Corvana.colors.text
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
