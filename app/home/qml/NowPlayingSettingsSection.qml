import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The "Now Playing" section of the settings: four switches bound to their defaults; the
// track-change switch is disabled while minimal mode is on, its value kept.
SettingsSection {
    id: section
    objectName: "nowPlayingSection"
    required property QtObject model

    title: CorvanaKit.localized("Now Playing")

    SettingsToggle {
        objectName: "anyAppToggle"
        Layout.fillWidth: true
        text: CorvanaKit.localized("Show media from any app")
        toolTip: section.model.anyAppHelp
        checked: section.model.anyApp
        onFlipped: on => section.model.anyApp = on
    }
    SettingsToggle {
        objectName: "earPeekToggle"
        Layout.fillWidth: true
        text: CorvanaKit.localized("Hovering the ears shows quick controls")
        checked: section.model.earPeek
        onFlipped: on => section.model.earPeek = on
    }
    SettingsToggle {
        objectName: "trackFlashToggle"
        Layout.fillWidth: true
        enabled: section.model.trackFlashEnabled
        text: CorvanaKit.localized("Show the title when the track changes")
        checked: section.model.trackFlash
        onFlipped: on => section.model.trackFlash = on
    }
    SettingsToggle {
        objectName: "artworkTintToggle"
        Layout.fillWidth: true
        text: CorvanaKit.localized("Tint with album artwork")
        checked: section.model.artworkTint
        onFlipped: on => section.model.artworkTint = on
    }
}
