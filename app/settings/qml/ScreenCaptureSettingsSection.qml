import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// Whether the notch's windows show in screenshots and screen sharing (the Privacy
// section of the General tab).
SettingsSection {
    id: section
    objectName: "screenCaptureSection"
    required property QtObject model

    title: CorvanaKit.localized("Privacy")
    footer: model.footer

    SettingsToggle {
        objectName: "captureToggle"
        Layout.fillWidth: true
        enabled: section.model.available
        text: CorvanaKit.localized("Show in screenshots and screen sharing")
        toolTip: section.model.help
        checked: section.model.showInCaptures
        onFlipped: on => section.model.showInCaptures = on
    }
}
