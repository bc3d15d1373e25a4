import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The General tab's sections below its first screen: hidden apps, screen capture,
// gestures and the panel's shortcut, then the features' sections (left out for areas that
// are not part of the app).
Column {
    id: root
    objectName: "generalSettingsLower"
    required property QtObject general
    required property QtObject capture
    required property QtObject hiddenApps
    required property QtObject recorder
    property QtObject nowPlaying: null
    property QtObject extras: null
    property QtObject palette: null
    property QtObject permissions: null

    spacing: 18

    HiddenAppsSettingsSection {
        model: root.hiddenApps
    }

    ScreenCaptureSettingsSection {
        model: root.capture
    }

    SettingsSection {
        objectName: "gesturesSection"
        title: CorvanaKit.localized("Gestures & Shortcuts")

        SettingsToggle {
            objectName: "swipeToggle"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Two-finger swipe down opens, swipe up closes")
            checked: root.general.swipeToOpen
            onFlipped: on => root.general.swipeToOpen = on
        }
        SettingsPicker {
            objectName: "swipeModePicker"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Swipe left/right on Now Playing")
            options: root.general.swipeModes
            current: root.general.swipeMode
            onChosen: raw => root.general.swipeMode = raw
        }
        SettingsToggle {
            objectName: "jiggleToggle"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Shake while dragging files to summon the basket")
            checked: root.general.jiggle
            onFlipped: on => root.general.jiggle = on
        }
        RowLayout {
            objectName: "panelShortcutRow"
            Layout.fillWidth: true
            spacing: 12
            CorvanaText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: CorvanaKit.localized("Toggle the panel")
            }
            HotKeyRecorder {
                objectName: "panelShortcutRecorder"
                Layout.alignment: Qt.AlignVCenter
                recorder: root.recorder
                target: "toggle"
            }
        }
    }

    Loader {
        objectName: "paletteSectionLoader"
        width: parent.width
        active: root.palette !== null
        visible: active
        sourceComponent: PaletteSettingsSection {
            model: root.palette
            recorder: root.recorder
        }
    }

    Loader {
        objectName: "nowPlayingSectionLoader"
        width: parent.width
        active: root.nowPlaying !== null
        visible: active
        sourceComponent: NowPlayingSettingsSection {
            model: root.nowPlaying
        }
    }

    Loader {
        objectName: "extrasSectionLoader"
        width: parent.width
        active: root.extras !== null
        visible: active
        sourceComponent: ExtrasSettingsSection {
            model: root.extras
            permissions: root.permissions
            recorder: root.recorder
        }
    }
}
