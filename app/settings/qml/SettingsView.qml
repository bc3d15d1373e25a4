import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The settings window's content: a row of tabs and the selected pane below. Every pane
// is made the first time it is selected and then kept, so each keeps its state while
// another is shown; the other panes' views are loaded from their files then, so a show
// compiles and makes the General tab alone. The selection lives in the presenter, which
// outlives the window's hiding.
Rectangle {
    id: root
    objectName: "settingsView"
    required property QtObject presenter
    required property QtObject general
    required property QtObject appearance
    required property QtObject capture
    required property QtObject hiddenApps
    required property QtObject recorder
    // Absent when the app has no Activities pane.
    property QtObject activities: null
    property QtObject jars: null
    property QtObject agents: null
    // The Shelf section's model; none: no such section.
    property QtObject shelf: null
    // The app's clipboard service, for the Jars tab's clipboard rows; none: no such rows.
    property QtObject clipboard: null
    // Absent when the window has no screen service.
    property QtObject displays: null
    // The now-playing section's model; absent: no such section.
    property QtObject nowPlaying: null
    // The Calls pane's call-notes section; absent: no Calls pane.
    property QtObject calls: null
    // The Calls pane's call-transcript section, after the call-notes one; absent: none.
    property QtObject callTranscripts: null
    // The extras' section's model; absent: no such section.
    property QtObject extras: null
    // The Updates pane's model; absent: no Updates pane.
    property QtObject updates: null
    // The palette's section's model; absent: no such section.
    property QtObject palette: null
    // The Dictation pane's section; absent: no Dictation pane.
    property QtObject dictation: null
    // The app's permission centre for the sections' permission rows.
    property QtObject permissions: null
    // While true the General tab holds only what its first screen shows; the presenter
    // clears it once the window's first frame is up, and the rest is made then.
    property bool deferred: false

    Corvana.themed: true
    color: Corvana.colors.background
    implicitWidth: 600
    implicitHeight: 620

    Row {
        id: tabBar
        objectName: "tabBar"
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Accessible.role: Accessible.PageTabList

        Repeater {
            model: root.presenter.tabs
            delegate: T.AbstractButton {
                id: tab
                required property var modelData
                readonly property bool selected: root.presenter.selection === modelData.pane
                objectName: "tab_" + modelData.pane
                implicitWidth: Math.max(72, tabColumn.implicitWidth + 16)
                implicitHeight: tabColumn.implicitHeight + 10
                hoverEnabled: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.selected: selected
                onClicked: root.presenter.selection = modelData.pane
                background: Rectangle {
                    radius: 7
                    color: tab.selected ? SoftGlass.fill("pressed", Corvana.dark, Corvana.increasedContrast)
                                        : tab.hovered ? SoftGlass.fill("hover", Corvana.dark, Corvana.increasedContrast)
                                                      : "transparent"
                }
                contentItem: Column {
                    id: tabColumn
                    spacing: 2
                    CorvanaSymbol {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.modelData.symbol
                        pointSize: 16
                        color: tab.selected ? Corvana.colors.accent : Corvana.colors.textSecondary
                    }
                    CorvanaText {
                        objectName: "tabTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        style: "caption"
                        color: tab.selected ? Corvana.colors.text : Corvana.colors.textSecondary
                        text: tab.modelData.title
                    }
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: tabBar.bottom
        anchors.topMargin: 8
        width: parent.width
        height: 1
        color: Corvana.colors.separator
    }

    // One scrolling page per pane, shown while its pane is selected.
    component Page: Flickable {
        id: page
        property string pane: ""
        property string selection: ""
        // Set the first time the pane is selected, and kept: a pane is made on first use.
        property bool used: false
        default property alias content: holder.data
        objectName: "page_" + pane
        anchors.fill: parent
        visible: selection === pane
        onVisibleChanged: if (visible) used = true
        Component.onCompleted: if (visible) used = true
        clip: true
        contentWidth: width
        contentHeight: holder.childrenRect.height + 36
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar {}
        Item {
            id: holder
            x: 24
            y: 18
            width: page.width - 48
        }
    }

    Item {
        id: pages
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: parent.width

        Page {
            pane: "general"
            selection: root.presenter.selection
            GeneralSettingsView {
                width: parent.width
                general: root.general
                appearance: root.appearance
                capture: root.capture
                hiddenApps: root.hiddenApps
                recorder: root.recorder
                nowPlaying: root.nowPlaying
                extras: root.extras
                palette: root.palette
                permissions: root.permissions
                deferred: root.deferred
            }
        }

        Page {
            id: jarsPage
            pane: "jars"
            selection: root.presenter.selection
            Loader {
                width: parent.width
                active: root.jars !== null && jarsPage.used
                Component.onCompleted: setSource(root.presenter.viewSource("jars"), {
                    model: root.jars, recorder: root.recorder, agents: root.agents, shelf: root.shelf,
                    clipboard: root.clipboard
                })
            }
        }

        Page {
            id: activitiesPage
            pane: "activities"
            selection: root.presenter.selection
            Loader {
                width: parent.width
                active: root.activities !== null && activitiesPage.used
                Component.onCompleted: setSource(root.presenter.viewSource("activities"), {model: root.activities})
            }
        }

        Page {
            id: dictationPage
            pane: "dictation"
            selection: root.presenter.selection
            Loader {
                width: parent.width
                active: root.dictation !== null && dictationPage.used
                Component.onCompleted: setSource(root.presenter.viewSource("dictation"), {
                    model: root.dictation, recorder: root.recorder
                })
            }
        }

        Page {
            id: callsPage
            pane: "calls"
            selection: root.presenter.selection
            Column {
                objectName: "callsPaneColumn"
                width: parent.width
                spacing: 18
                Loader {
                    width: parent.width
                    active: root.calls !== null && callsPage.used
                    Component.onCompleted: setSource(root.presenter.viewSource("callNotes"), {model: root.calls})
                }
                Loader {
                    width: parent.width
                    active: root.callTranscripts !== null && callsPage.used
                    visible: active
                    Component.onCompleted: setSource(root.presenter.viewSource("callTranscripts"), {
                        model: root.callTranscripts
                    })
                }
            }
        }

        Page {
            id: updatesPage
            pane: "updates"
            selection: root.presenter.selection
            Loader {
                width: parent.width
                active: root.updates !== null && updatesPage.used
                Component.onCompleted: setSource(root.presenter.viewSource("updates"), {model: root.updates})
            }
        }

        Page {
            id: displaysPage
            pane: "displays"
            selection: root.presenter.selection
            Loader {
                width: parent.width
                active: root.displays !== null && displaysPage.used
                Component.onCompleted: setSource(root.presenter.viewSource("displays"), {model: root.displays})
            }
        }
    }
}
