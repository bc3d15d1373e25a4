import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The General tab: theme, launch at login, the panel's look and hovering, then (from its
// own file, GeneralSettingsLower) hidden apps, screen capture, gestures and the panel's
// shortcut and the features' sections. Everything it shows and does comes from its
// models; sections of areas that are not part of the app are left out.
Item {
    id: root
    objectName: "generalSettings"
    required property QtObject general
    required property QtObject appearance
    required property QtObject capture
    required property QtObject hiddenApps
    required property QtObject recorder
    // The now-playing section's model; none: the section is left out.
    property QtObject nowPlaying: null
    // The extras' section's model; none: the section is left out.
    property QtObject extras: null
    // The palette's section's model; none: the section is left out.
    property QtObject palette: null
    property QtObject permissions: null
    // While true only the sections of the first screen are made (the window's first frame
    // comes sooner); the lower ones follow once it turns false.
    property bool deferred: false

    implicitWidth: 520
    implicitHeight: form.implicitHeight

    // Shown means on screen: the window may be made ahead, hidden, and is only hidden
    // when closed, so a change made elsewhere shows up each time it appears.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    Component.onCompleted: if (onScreen) general.formShown()
    onOnScreenChanged: if (onScreen) general.formShown()

    Column {
        id: form
        width: parent.width
        spacing: 18

        SettingsSection {
            CorvanaAppearanceSettings {
                Layout.fillWidth: true
            }
        }

        SettingsSection {
            objectName: "loginSection"
            SettingsToggle {
                objectName: "launchAtLoginToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Launch at login")
                checked: root.general.launchAtLogin
                onFlipped: on => root.general.launchAtLogin = on
            }
            CorvanaText {
                objectName: "loginError"
                Layout.fillWidth: true
                visible: root.general.loginError !== ""
                style: "footnote"
                color: "red"
                wrapMode: Text.Wrap
                text: root.general.loginError
            }
        }

        AppearanceSettingsSection {
            model: root.appearance
        }

        SettingsSection {
            objectName: "notchSection"
            title: CorvanaKit.localized("Notch")

            SettingsToggle {
                objectName: "minimalToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Minimal mode")
                toolTip: CorvanaKit.localized("Hovering never opens the panel; click the notch, swipe down on it or use the shortcut.")
                checked: root.general.minimal
                onFlipped: on => root.general.minimal = on
            }
            CorvanaText {
                objectName: "minimalCaption"
                Layout.fillWidth: true
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: CorvanaKit.localized("Only live activities show; click the notch to open.")
            }
            RowLayout {
                objectName: "hoverDelayRow"
                Layout.fillWidth: true
                spacing: 12
                enabled: !root.general.minimal
                opacity: enabled ? 1 : 0.45
                CorvanaText {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: CorvanaKit.localized("Hover delay")
                }
                Controls.Slider {
                    id: delaySlider
                    objectName: "hoverDelaySlider"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.minimumWidth: 100
                    Layout.preferredWidth: 180
                    Layout.maximumWidth: 180
                    Accessible.name: CorvanaKit.localized("Hover delay")
                    from: 0
                    to: 1
                    stepSize: 0.05
                    snapMode: Controls.Slider.SnapAlways
                    value: root.general.hoverDelay
                    onMoved: root.general.hoverDelay = value
                }
                CorvanaText {
                    objectName: "hoverDelayText"
                    Layout.minimumWidth: 60
                    Layout.alignment: Qt.AlignVCenter
                    horizontalAlignment: Text.AlignRight
                    tabularDigits: true
                    maximumLineCount: 1
                    text: root.general.hoverDelayText
                }
            }
            SettingsToggle {
                objectName: "smartHoverToggle"
                Layout.fillWidth: true
                enabled: !root.general.minimal
                text: CorvanaKit.localized("Smart hover")
                toolTip: CorvanaKit.localized("Opens sooner when the pointer heads straight for the notch and waits when it's just passing along the menu bar.")
                checked: root.general.hoverIntent
                onFlipped: on => root.general.hoverIntent = on
            }
            SettingsToggle {
                objectName: "fullScreenToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Hide when a full-screen app is in front")
                checked: root.general.hideInFullScreen
                onFlipped: on => root.general.hideInFullScreen = on
            }
        }

        Loader {
            objectName: "generalLowerLoader"
            width: parent.width
            active: !root.deferred
            Component.onCompleted: setSource(Qt.resolvedUrl("GeneralSettingsLower.qml"), {
                general: root.general, capture: root.capture, hiddenApps: root.hiddenApps,
                recorder: root.recorder, nowPlaying: root.nowPlaying, extras: root.extras,
                palette: root.palette, permissions: root.permissions
            })
        }
    }
}
