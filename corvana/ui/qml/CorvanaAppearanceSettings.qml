import QtQuick
import Corvana.UI

// The settings section to pick the appearance mode and one of the built-in themes.
Item {
    id: root
    objectName: "appearanceSettings"
    readonly property bool dark: Corvana.dark
    property alias model: settings

    CorvanaAppearanceSettingsModel { id: settings }

    implicitWidth: 480
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 10

        CorvanaText {
            objectName: "appearanceHeader"
            style: "headline"
            text: CorvanaKit.localized("Appearance")
        }
        Item {
            width: parent.width
            height: picker.implicitHeight
            CorvanaText {
                anchors.verticalCenter: parent.verticalCenter
                text: CorvanaKit.localized("Appearance")
            }
            SoftSegmented {
                id: picker
                objectName: "appearancePicker"
                anchors.right: parent.right
                enabled: settings.pickerEnabled
                opacity: enabled ? 1 : 0.45
                options: settings.modes.map(m => m.title)
                selection: {
                    for (const m of settings.modes)
                        if (m.raw === settings.mode)
                            return m.title
                    return ""
                }
                onSelected: title => {
                    for (const m of settings.modes)
                        if (m.title === title)
                            settings.chooseMode(m.raw)
                }
            }
        }
        Grid {
            id: grid
            objectName: "themeGrid"
            // Adaptive columns of 104 to 140 points, 10 apart; rows 12 apart.
            readonly property int count: Math.max(1, Math.floor((parent.width + 10) / (104 + 10)))
            readonly property real cell: Math.min(140, (parent.width - (count - 1) * 10) / count)
            columns: count
            columnSpacing: 10
            rowSpacing: 12
            topPadding: 4
            bottomPadding: 4
            Repeater {
                model: settings.themes
                delegate: ThemeSwatch {
                    required property var modelData
                    objectName: "swatch-" + modelData.id
                    width: grid.cell
                    themeID: modelData.id
                    themeName: modelData.name
                    dark: root.dark
                    selected: settings.themeID === modelData.id
                    colors: settings.swatchColors(modelData.id, root.dark)
                    onChosen: settings.chooseTheme(modelData.id)
                }
            }
        }
        CorvanaText {
            objectName: "appearanceFooter"
            visible: settings.footer !== ""
            style: "caption"
            text: settings.footer
            color: Corvana.colors.textSecondary
        }
    }
}
