import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The Jars tab: the jars with their switches, in the order of the panel's tabs (rows are
// dragged to reorder), then the tab the panel opens on and the jars' small options.
// Everything it shows and does comes from its model (JarsSettingsModel); the row
// shortcuts are the window's recorder.
Item {
    id: root
    objectName: "jarsSettings"
    required property QtObject model
    required property QtObject recorder
    // The Coding Agents section's model; none: no such section.
    property QtObject agents: null
    // The Shelf section's model; none: no such section.
    property QtObject shelf: null
    // The app's clipboard service; none: no clipboard rows of its own.
    property QtObject clipboard: null

    implicitWidth: 520
    implicitHeight: content.implicitHeight

    Column {
        id: content
        width: parent.width
        spacing: 18

        // The rows are remade when the layout changes; a Flickable, unlike a list view,
        // keeps its scroll position through that.
        Flickable {
            id: jarList
            objectName: "jarList"
            width: parent.width
            // Between 170 and 360 points; 330 shows most jars and leaves room for the form.
            height: 330
            clip: true
            contentWidth: width
            contentHeight: rowsColumn.height
            boundsBehavior: Flickable.StopAtBounds
            interactive: !dragging
            Controls.ScrollBar.vertical: Controls.ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: CorvanaKit.localized("Jars")

            property bool dragging: false
            readonly property int count: rowsRepeater.count

            // The row at a point of the content; -1 outside every row.
            function indexAt(x, y) {
                for (let i = 0; i < rowsRepeater.count; ++i) {
                    const row = rowsRepeater.itemAt(i)
                    if (row && y >= row.y && y < row.y + row.height)
                        return i
                }
                return -1
            }

            Rectangle {
                parent: jarList
                anchors.fill: parent
                z: -1
                radius: 10
                color: SoftGlass.fill("rest", Corvana.dark, Corvana.increasedContrast)
            }

            Column {
                id: rowsColumn
                width: jarList.width
                Repeater {
                    id: rowsRepeater
                    model: root.model.rows
                    delegate: JarRow {
                        width: rowsColumn.width
                        list: jarList
                        model: root.model
                        recorder: root.recorder
                    }
                }
            }
        }

        SettingsSection {
            objectName: "openOnSection"
            SettingsPicker {
                objectName: "openOnPicker"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Open on")
                toolTip: CorvanaKit.localized("Dragging a file in always shows the Shelf; a finished timer shows Timers.")
                options: root.model.openOnOptions
                current: root.model.openOn
                onChosen: raw => root.model.openOn = raw
            }
            CorvanaText {
                objectName: "reorderCaption"
                Layout.fillWidth: true
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: CorvanaKit.localized("Drag jars to reorder the panel.")
            }
        }

        SettingsSection {
            objectName: "clipboardSection"
            title: CorvanaKit.localized("Clipboard")
            footer: CorvanaKit.localized("Passwords are never recorded; images are deleted when you quit.")

            SettingsToggle {
                objectName: "clipboardHistoryToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Keep clipboard history")
                toolTip: CorvanaKit.localized("Records while the Clipboard jar is in the panel. Possible secrets are masked, never saved and removed after 60 seconds. Files are kept as references only. Remembered text is saved in a file only you can read, excluded from backups. Pinned items never expire; turning history off deletes everything else.")
                checked: root.model.clipboardHistory
                onFlipped: on => root.model.clipboardHistory = on
            }
            SettingsPicker {
                objectName: "retentionPicker"
                Layout.fillWidth: true
                enabled: root.model.clipboardHistory
                text: CorvanaKit.localized("Delete unpinned items")
                options: root.model.retentionOptions
                current: root.model.clipboardRetention
                onChosen: raw => root.model.clipboardRetention = raw
            }
            SettingsToggle {
                objectName: "clipboardPersistToggle"
                Layout.fillWidth: true
                enabled: root.model.clipboardHistory
                text: CorvanaKit.localized("Remember text and links after quitting")
                checked: root.model.clipboardPersist
                onFlipped: on => root.model.clipboardPersist = on
            }
            // The clipboard's own rows, over the app's clipboard service.
            Loader {
                objectName: "clipboardRowsLoader"
                Layout.fillWidth: true
                active: root.clipboard !== null
                visible: active
                sourceComponent: ClipboardSettingsRows {
                    historyEnabled: root.model.clipboardHistory
                    service: root.clipboard
                }
            }
        }

        Loader {
            objectName: "shelfSectionLoader"
            width: parent.width
            active: root.shelf !== null
            sourceComponent: ShelfSettingsSection {
                model: root.shelf
            }
        }

        Loader {
            width: parent.width
            active: root.agents !== null
            sourceComponent: AgentsSettingsSection {
                model: root.agents
            }
        }

        SettingsSection {
            objectName: "extrasSection"
            title: CorvanaKit.localized("Extras")

            SettingsToggle {
                objectName: "timerSoundToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Play a sound when a timer finishes")
                checked: root.model.timerSound
                onFlipped: on => root.model.timerSound = on
            }
            SettingsToggle {
                objectName: "allDayToggle"
                Layout.fillWidth: true
                text: CorvanaKit.localized("Show all-day events in Calendar")
                checked: root.model.includeAllDay
                onFlipped: on => root.model.includeAllDay = on
            }
        }

        FocusSettingsSection {
            model: root.model.focusSettings
        }
    }
}
