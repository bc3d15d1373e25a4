import QtQuick
import QtQuick.Layouts
import Corvana.UI

// The panel's finish and size (the Panel section of the General tab).
SettingsSection {
    id: section
    objectName: "appearanceSection"
    required property QtObject model

    title: CorvanaKit.localized("Panel")
    footer: CorvanaKit.localized("The panel stays dark to blend with the notch, whatever the app theme.")

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        CorvanaText {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: CorvanaKit.localized("Finish")
        }
        SoftSegmented {
            id: finishPicker
            objectName: "finishPicker"
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: CorvanaKit.localized("Finish")
            readonly property string help: section.model.finishHelp(Corvana.reduceTransparency)
            options: section.model.finishOptions.map(o => o.title)
            selection: {
                for (const o of section.model.finishOptions)
                    if (o.raw === section.model.finish)
                        return o.title
                return ""
            }
            onSelected: title => {
                for (const o of section.model.finishOptions)
                    if (o.title === title)
                        section.model.finish = o.raw
            }
            HoverHandler { id: finishHover }
            CorvanaToolTip { text: parent.help; shown: finishHover.hovered; delay: 800 }
        }
    }
    SettingsPicker {
        objectName: "sizePicker"
        Layout.fillWidth: true
        text: CorvanaKit.localized("Panel size")
        options: section.model.sizeOptions
        current: section.model.size
        onChosen: raw => section.model.size = raw
    }
}
