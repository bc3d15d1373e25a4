import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The Updates tab: automatic checks, "Check Now" with the last check, and a note while
// updates are off in this build, with the reason as its tooltip and, for a build without
// a feed of its own, where its updates come from.
Column {
    id: root
    objectName: "updatesSettings"
    required property QtObject model

    width: parent ? parent.width : 520
    spacing: 18

    SettingsSection {
        title: CorvanaKit.localized("Updates")
        SettingsToggle {
            objectName: "automaticChecksToggle"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Automatically check for updates")
            checked: root.model.automaticChecks
            enabled: root.model.toggleEnabled
            onFlipped: on => root.model.setAutomaticChecks(on)
        }
        RowLayout {
            Layout.fillWidth: true
            CorvanaText {
                objectName: "lastChecked"
                Layout.fillWidth: true
                style: "footnote"
                color: Corvana.colors.textSecondary
                text: root.model.lastCheckedText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            CorvanaButton {
                objectName: "checkNowButton"
                text: CorvanaKit.localized("Check Now")
                enabled: root.model.canCheckNow
                onClicked: root.model.checkNow()
            }
        }
        CorvanaText {
            id: note
            objectName: "unavailableNote"
            Layout.fillWidth: true
            visible: root.model.showsUnavailableNote
            style: "callout"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: CorvanaKit.localized("Updates aren't available in this build.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.description: root.model.unavailableReason
            HoverHandler { id: noteHover }
            CorvanaToolTip {
                objectName: "unavailableReason"
                text: root.model.unavailableReason
                shown: noteHover.hovered
            }
        }
        CorvanaText {
            objectName: "updatesSourceNote"
            Layout.fillWidth: true
            visible: root.model.showsUnavailableNote && root.model.updatesComeFromTheInstall
            style: "callout"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: CorvanaKit.localized("This copy of Orbly gets its updates from where it was installed: your distribution's packages, or the source it was built from.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
