import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The Displays tab: per connected display, whether the notch shows there as a notch, a
// pill or not at all, and what "Automatic" means for displays without a housing.
// Everything it shows and does comes from its model (DisplaysSettingsModel), which
// describes the displays again each time the form is shown and when they change.
Item {
    id: root
    objectName: "displaysSettings"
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
            objectName: "connectedDisplaysSection"
            title: CorvanaKit.localized("Connected Displays")
            footer: CorvanaKit.localized("The panel follows the pointer to any display where it's on.")

            Repeater {
                model: root.model.rows
                delegate: RowLayout {
                    id: displayRow
                    required property var modelData
                    required property int index
                    objectName: "displayRow_" + index
                    Layout.fillWidth: true
                    spacing: 12
                    Accessible.role: Accessible.Row
                    Accessible.name: modelData.name

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 2
                        CorvanaText {
                            objectName: "displayName"
                            Layout.fillWidth: true
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: displayRow.modelData.name
                            HoverHandler { id: nameHover }
                            CorvanaToolTip { text: parent.text; shown: nameHover.hovered; delay: 800 }
                        }
                        CorvanaText {
                            objectName: "displayKind"
                            Layout.fillWidth: true
                            style: "footnote"
                            color: Corvana.colors.textSecondary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: displayRow.modelData.kindLine
                        }
                    }
                    Controls.ComboBox {
                        objectName: "displayModePicker"
                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: 140
                        Accessible.name: displayRow.modelData.name
                        font: CorvanaType.font("body")
                        model: displayRow.modelData.options.map(o => o.title)
                        currentIndex: displayRow.modelData.options.findIndex(o => o.raw === displayRow.modelData.mode)
                        onActivated: index => root.model.chooseMode(displayRow.modelData.id,
                                                                    displayRow.modelData.options[index].raw)
                    }
                }
            }
        }

        SettingsSection {
            objectName: "pillSection"
            SettingsToggle {
                objectName: "pillToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Use the pill on displays without a notch")
                toolTip: CorvanaKit.localized("What \"Automatic\" means for displays without a camera housing, including ones you connect later. The pill floats at the top centre, like an island.")
                checked: root.model.pillByDefault
                onFlipped: on => root.model.pillByDefault = on
            }
        }
    }
}
