import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI

// The chooser of installed applications: several can be ticked; "Add" adds them in list
// order, "Cancel" or Escape changes nothing. The list is read afresh each time it opens.
Controls.Popup {
    id: chooser
    objectName: "appChooser"
    required property QtObject model
    property var apps: []
    property var chosen: ({})

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 40 : 420, 420)
    height: Math.min(parent ? parent.height - 40 : 460, 460)
    padding: 14

    onAboutToShow: {
        chosen = ({})
        apps = model.installedApplications()
    }

    function toggle(bundleID) {
        const next = Object.assign({}, chosen)
        if (next[bundleID])
            delete next[bundleID]
        else
            next[bundleID] = true
        chosen = next
    }
    function addChosen() {
        const ids = apps.filter(a => chosen[a.bundleID]).map(a => a.bundleID)
        model.add(ids)
        close()
    }

    background: Rectangle {
        radius: 12
        color: Corvana.colors.elevated
        border.width: CorvanaKit.hairlineWidth()
        border.color: CorvanaKit.hairline(Corvana.dark, Corvana.increasedContrast)
    }

    contentItem: ColumnLayout {
        spacing: 10
        CorvanaText {
            style: "headline"
            text: CorvanaKit.localized("Applications")
        }
        ListView {
            id: list
            objectName: "appList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: chooser.apps
            boundsBehavior: Flickable.StopAtBounds
            Controls.ScrollBar.vertical: Controls.ScrollBar {}
            delegate: T.AbstractButton {
                id: entry
                objectName: "appEntry"
                required property var modelData
                readonly property bool ticked: chooser.chosen[modelData.bundleID] === true
                width: ListView.view.width
                implicitHeight: 28
                hoverEnabled: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: modelData.name
                Accessible.checked: ticked
                onClicked: chooser.toggle(modelData.bundleID)
                background: Rectangle {
                    radius: 6
                    color: entry.ticked ? Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g,
                                                  Corvana.colors.accent.b, 0.18)
                                        : entry.hovered ? SoftGlass.fill("hover", Corvana.dark, Corvana.increasedContrast)
                                                        : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 8
                    Item {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        Layout.leftMargin: 6
                        Image {
                            anchors.fill: parent
                            visible: entry.modelData.icon !== ""
                            sourceSize: Qt.size(32, 32)
                            source: entry.modelData.icon
                            fillMode: Image.PreserveAspectFit
                            Accessible.ignored: true
                        }
                        CorvanaSymbol {
                            anchors.centerIn: parent
                            visible: entry.modelData.icon === ""
                            name: "app"
                            pointSize: 13
                            color: Corvana.colors.textSecondary
                        }
                    }
                    CorvanaText {
                        objectName: "appEntryName"
                        Layout.fillWidth: true
                        text: entry.modelData.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    CorvanaSymbol {
                        Layout.rightMargin: 6
                        name: "checkmark"
                        pointSize: 11
                        color: Corvana.colors.accent
                        opacity: entry.ticked ? 1 : 0
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            SoftCapsuleButton {
                objectName: "cancelButton"
                size: "small"
                prominence: "secondary"
                text: CorvanaKit.localized("Cancel")
                onClicked: chooser.close()
            }
            SoftCapsuleButton {
                objectName: "addButton"
                size: "small"
                prominence: "accent"
                enabled: Object.keys(chooser.chosen).length > 0
                text: CorvanaKit.localized("Add")
                onClicked: chooser.addChosen()
            }
        }
    }
}
