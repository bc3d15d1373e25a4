import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The Activities pane of the settings window: the live-activity switches that belong to
// no jar, Parcelle codes, and the `orbly` tool of scripts and builds. Everything it shows
// and does comes from its model (ActivitiesSettingsModel), made for this view.
Item {
    id: root
    objectName: "activitiesSettings"
    required property QtObject model

    implicitWidth: 520
    implicitHeight: form.implicitHeight

    Component.onCompleted: if (visible) model.formShown()
    onVisibleChanged: if (visible) model.formShown()

    Column {
        id: form
        width: parent.width
        spacing: 18

        SettingsSection {
            objectName: "liveActivitiesSection"
            title: CorvanaKit.localized("Live Activities")

            SettingsToggle {
                objectName: "downloadsToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Downloads")
                toolTip: CorvanaKit.localized("Progress in the ears while Chrome or Firefox downloads, then a peek with Reveal.")
                checked: root.model.downloads
                onFlipped: on => root.model.downloads = on
            }
            SettingsToggle {
                objectName: "drivesToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Drives")
                toolTip: CorvanaKit.localized("A peek with Eject when a USB stick or external disk mounts.")
                checked: root.model.drives
                onFlipped: on => root.model.drives = on
            }
            SettingsToggle {
                objectName: "capsLockToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Caps Lock")
                checked: root.model.capsLock
                onFlipped: on => root.model.capsLock = on
            }
            SettingsToggle {
                objectName: "micMuteToggle"
                Layout.fillWidth: true
                enabled: root.model.privacyInEars
                text: CorvanaKit.localized("Click the mic dot to mute")
                toolTip: CorvanaKit.localized("Mutes or unmutes your default microphone. The dot shows a slash while muted.")
                checked: root.model.micMute
                onFlipped: on => root.model.micMute = on
            }
            CorvanaText {
                objectName: "micMuteNote"
                Layout.fillWidth: true
                visible: !root.model.privacyInEars
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: CorvanaKit.localized("Mic mute needs the Mic & Camera jar.")
            }
        }

        SettingsSection {
            objectName: "batterySection"
            visible: root.model.hasBattery
            title: CorvanaKit.localized("Battery")

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                SettingsToggle {
                    objectName: "batteryFullToggle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: CorvanaKit.localized("Peek when charged to")
                    checked: root.model.batteryFull
                    onFlipped: on => root.model.batteryFull = on
                }
                SoftSegmented {
                    id: levelPicker
                    objectName: "chargeLevelPicker"
                    Layout.alignment: Qt.AlignVCenter
                    enabled: root.model.batteryFull
                    opacity: enabled ? 1 : 0.45
                    Accessible.name: CorvanaKit.localized("Charge level")
                    options: root.model.levelChoices.map(c => c.title)
                    selection: {
                        for (const c of root.model.levelChoices)
                            if (c.level === root.model.batteryLevel)
                                return c.title
                        return ""
                    }
                    onSelected: title => {
                        for (const c of root.model.levelChoices)
                            if (c.title === title)
                                root.model.chooseLevel(c.level)
                    }
                }
            }
            SettingsToggle {
                objectName: "batteryLowToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Peek at 20% and 10% on battery")
                checked: root.model.batteryLow
                onFlipped: on => root.model.batteryLow = on
            }
        }

        SettingsSection {
            objectName: "parcelleSection"
            title: CorvanaKit.localized("Parcelle Codes")

            SettingsToggle {
                objectName: "mailCodesToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Show codes from Parcelle")
                toolTip: CorvanaKit.localized("Verification codes and sign-in links from Parcelle, over a private connection on this computer.")
                checked: root.model.mailCodes
                onFlipped: on => root.model.mailCodes = on
            }
            RowLayout {
                objectName: "parcelleStatusRow"
                Layout.fillWidth: true
                visible: root.model.mailCodes
                spacing: 12
                CorvanaText {
                    objectName: "parcelleStatus"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    style: "footnote"
                    color: Corvana.colors.textSecondary
                    wrapMode: Text.Wrap
                    text: root.model.mailCodesPaired
                          ? CorvanaKit.localized("Parcelle is allowed. Codes expire in minutes.")
                          : CorvanaKit.localized("Parcelle asks the first time it has a code for you.")
                }
                SoftCapsuleButton {
                    objectName: "forgetParcelleButton"
                    Layout.alignment: Qt.AlignVCenter
                    visible: root.model.mailCodesPaired
                    size: "small"
                    prominence: "secondary"
                    text: CorvanaKit.localized("Forget Parcelle")
                    CorvanaToolTip { text: CorvanaKit.localized("Parcelle will ask again before showing codes here."); shown: parent.hovered; delay: 800 }
                    onClicked: root.model.forgetParcelle()
                }
            }
        }

        SettingsSection {
            objectName: "scriptsSection"
            title: CorvanaKit.localized("Scripts & Builds")

            SettingsToggle {
                objectName: "customToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Show scripts and builds")
                toolTip: CorvanaKit.localized("Long tasks report progress with the orbly command, over a private socket on this computer.")
                checked: root.model.custom
                onFlipped: on => root.model.custom = on
            }
            ColumnLayout {
                objectName: "toolGroup"
                Layout.fillWidth: true
                visible: root.model.custom
                spacing: 0

                T.AbstractButton {
                    objectName: "toolDisclosure"
                    Layout.fillWidth: true
                    implicitHeight: disclosureRow.implicitHeight + 4
                    Accessible.role: Accessible.Button
                    Accessible.name: CorvanaKit.localized("Command-line tool")
                    onClicked: root.model.showTool = !root.model.showTool
                    contentItem: Row {
                        id: disclosureRow
                        spacing: 6
                        CorvanaSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.up"
                            pointSize: 11
                            color: Corvana.colors.textSecondary
                            rotation: root.model.showTool ? 180 : 90
                        }
                        CorvanaText {
                            anchors.verticalCenter: parent.verticalCenter
                            style: "body"
                            text: CorvanaKit.localized("Command-line tool")
                        }
                    }
                }

                ColumnLayout {
                    objectName: "toolContent"
                    Layout.fillWidth: true
                    Layout.topMargin: 4 + 8
                    visible: root.model.showTool
                    spacing: 8

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: examples.implicitHeight + 16
                        radius: 6
                        color: Qt.rgba(Corvana.colors.text.r, Corvana.colors.text.g, Corvana.colors.text.b, 0.05)
                        TextEdit {
                            id: examples
                            objectName: "exampleCommands"
                            x: 8
                            y: 8
                            width: parent.width - 16
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            font: CorvanaType.font("monoSmall")
                            color: Corvana.colors.text
                            text: root.model.exampleCommands
                            Accessible.name: CorvanaKit.localized("Example commands")
                        }
                    }
                    SettingsToggle {
                        objectName: "includeHookToggle"
                        Layout.fillWidth: true
                        small: true
                        text: CorvanaKit.localized("Also show any command that runs longer than 10 s (zsh)")
                        checked: root.model.includeHook
                        onFlipped: on => root.model.includeHook = on
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        SoftCapsuleButton {
                            objectName: "copySetupButton"
                            size: "small"
                            prominence: "secondary"
                            text: root.model.copied ? CorvanaKit.localized("Copied")
                                                    : CorvanaKit.localized("Copy Shell Setup")
                            CorvanaToolTip { text: CorvanaKit.localized("Copies lines to paste into ~/.zshrc"); shown: parent.hovered; delay: 800 }
                            onClicked: root.model.copyShellSetup()
                        }
                        SoftCapsuleButton {
                            objectName: "showInFileManagerButton"
                            size: "small"
                            prominence: "secondary"
                            text: CorvanaKit.localized("Show in File Manager")
                            onClicked: root.model.showInFileManager()
                        }
                        Item { Layout.fillWidth: true }
                    }
                    CorvanaText {
                        objectName: "toolFootnote"
                        Layout.fillWidth: true
                        style: "footnote"
                        color: Corvana.colors.textSecondary
                        wrapMode: Text.Wrap
                        text: CorvanaKit.localized("Paste the setup into ~/.zshrc. Orbly never edits your shell files.")
                    }
                }
            }
        }
    }
}
