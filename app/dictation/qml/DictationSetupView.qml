import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The "Set Up Dictation" window's content: the header with the progress, one card per
// step of the plan, the privacy note and Done or Later. `model` is the window's
// DictationSetupFlowModel, which decides every text and state.
Rectangle {
    id: root
    objectName: "dictationSetupView"
    required property QtObject model

    Corvana.themed: true
    color: Corvana.colors.background
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 40

    // Return is Done, Escape is Later.
    focus: true
    Keys.onReturnPressed: if (root.model.allGranted) root.model.finish()
    Keys.onEnterPressed: if (root.model.allGranted) root.model.finish()
    Keys.onEscapePressed: if (!root.model.allGranted) root.model.finish()

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16

        RowLayout {
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 12
                color: Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g, Corvana.colors.accent.b, 0.12)
                CorvanaSymbol {
                    anchors.centerIn: parent
                    name: "waveform.badge.mic"
                    pointSize: 22
                    color: Corvana.colors.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                CorvanaText {
                    style: "title3"
                    text: root.model.text("Set Up Dictation")
                }
                CorvanaText {
                    objectName: "setupSubtitle"
                    Layout.fillWidth: true
                    style: "callout"
                    color: Corvana.colors.textSecondary
                    wrapMode: Text.Wrap
                    text: root.model.subtitle
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.model.steps
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    readonly property bool current: modelData.current
                    objectName: "stepCard_" + modelData.permission
                    Layout.fillWidth: true
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 12
                    color: current ? Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g, Corvana.colors.accent.b,
                                             (Corvana.dark ? 0.25 : 0.12) + (Corvana.increasedContrast ? 0.08 : 0))
                                   : Qt.rgba(Corvana.dark ? 0.16 : 0.96, Corvana.dark ? 0.16 : 0.96,
                                             Corvana.dark ? 0.16 : 0.96, 1)
                    border.width: 1
                    border.color: Corvana.dark ? Qt.rgba(1, 1, 1, Corvana.increasedContrast ? 0.28 : 0.09)
                                               : Qt.rgba(0, 0, 0, Corvana.increasedContrast ? 0.22 : 0.08)
                    Behavior on color {
                        ColorAnimation { duration: Corvana.reduceMotion ? 150 : 300; easing.type: Easing.InOutQuad }
                    }
                    Accessible.role: Accessible.Grouping
                    Accessible.name: modelData.title

                    RowLayout {
                        id: cardRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 12
                        Item {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            CorvanaSymbol {
                                anchors.centerIn: parent
                                name: card.modelData.symbol
                                pointSize: 13
                                color: card.current ? Corvana.colors.accent : Corvana.colors.textSecondary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            RowLayout {
                                spacing: 6
                                CorvanaText {
                                    objectName: "stepTitle"
                                    style: "headline"
                                    text: card.modelData.title
                                }
                                CorvanaText {
                                    visible: !card.modelData.required
                                    style: "subheadline"
                                    color: Corvana.colors.textSecondary
                                    text: root.model.text("For inserting text")
                                }
                            }
                            CorvanaText {
                                Layout.fillWidth: true
                                style: "callout"
                                color: Corvana.colors.textSecondary
                                wrapMode: Text.Wrap
                                text: card.modelData.reason
                            }
                        }
                        Item { Layout.minimumWidth: 8; Layout.fillWidth: false }
                        Row {
                            objectName: "stepGranted"
                            visible: card.modelData.state === "granted"
                            spacing: 4
                            CorvanaSymbol { name: "checkmark.circle.fill"; pointSize: 12; color: Corvana.colors.textSecondary }
                            CorvanaText {
                                style: "callout"
                                weight: Font.Medium
                                color: Corvana.colors.textSecondary
                                text: root.model.text("Allowed")
                            }
                        }
                        SoftCapsuleButton {
                            objectName: "stepAllow"
                            visible: card.modelData.state === "notAsked"
                            size: "small"
                            prominence: "primary"
                            opacity: card.current ? 1 : 0.7
                            text: root.model.text("Allow…")
                            onClicked: root.model.fix(card.modelData.permission)
                        }
                        SoftCapsuleButton {
                            objectName: "stepOpenSettings"
                            visible: card.modelData.state === "denied"
                            size: "small"
                            prominence: "secondary"
                            text: root.model.text("Open System Settings")
                            onClicked: root.model.fix(card.modelData.permission)
                        }
                        CorvanaText {
                            objectName: "stepRestricted"
                            visible: card.modelData.state === "restricted"
                            style: "callout"
                            color: Corvana.colors.textSecondary
                            text: root.model.text("Restricted")
                        }
                    }
                }
            }
        }

        CorvanaText {
            Layout.fillWidth: true
            style: "footnote"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: root.model.text("Speech is turned into text on this computer. Nothing you say is sent anywhere or saved as audio.")
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            CorvanaButton {
                objectName: "setupFinish"
                kind: root.model.allGranted ? "prominent" : "quiet"
                text: root.model.allGranted ? root.model.text("Done") : root.model.text("Later")
                onClicked: root.model.finish()
            }
        }
    }
}
