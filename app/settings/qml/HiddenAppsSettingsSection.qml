import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI

// The apps in front of which the notch hides, with a chooser of the installed apps to
// add more.
SettingsSection {
    id: section
    objectName: "hiddenAppsSection"
    required property QtObject model

    title: CorvanaKit.localized("Hide While These Apps Are in Front")

    CorvanaText {
        objectName: "noApps"
        Layout.fillWidth: true
        visible: section.model.empty
        color: Corvana.colors.textSecondary
        text: CorvanaKit.localized("No apps")
    }
    Repeater {
        model: section.model.rows
        delegate: RowLayout {
            id: row
            objectName: "hiddenAppRow"
            required property var modelData
            Layout.fillWidth: true
            spacing: 8

            Image {
                objectName: "appIcon"
                visible: row.modelData.icon !== ""
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Layout.alignment: Qt.AlignVCenter
                sourceSize: Qt.size(32, 32)
                source: row.modelData.icon
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            CorvanaSymbol {
                objectName: row.modelData.installed ? "appSymbol" : "missingAppSymbol"
                visible: row.modelData.icon === ""
                Layout.preferredWidth: 16
                Layout.alignment: Qt.AlignVCenter
                name: row.modelData.installed ? "app" : "app.dashed"
                pointSize: 13
                color: Corvana.colors.textSecondary
            }
            CorvanaText {
                objectName: "appName"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 8
                text: row.modelData.name
                elide: Text.ElideMiddle
                maximumLineCount: 1
                HoverHandler { id: nameHover }
                CorvanaToolTip { text: row.modelData.bundleID; shown: nameHover.hovered; delay: 800 }
            }
            T.AbstractButton {
                id: removeButton
                objectName: "removeButton"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: 20
                implicitHeight: 20
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: row.modelData.removeLabel
                CorvanaToolTip { text: CorvanaKit.localized("Remove"); shown: parent.hovered; delay: 800 }
                onClicked: section.model.remove(row.modelData.bundleID)
                contentItem: CorvanaSymbol {
                    name: "minus.circle"
                    pointSize: 13
                    color: removeButton.hovered ? Corvana.colors.text : Corvana.colors.textSecondary
                }
            }
        }
    }
    SoftCapsuleButton {
        objectName: "addAppButton"
        size: "small"
        prominence: "secondary"
        text: CorvanaKit.localized("Add App…")
        onClicked: chooser.open()
    }

    AppChooser {
        id: chooser
        model: section.model
    }
}
