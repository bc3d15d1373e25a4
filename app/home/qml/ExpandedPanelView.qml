import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Home

// The expanded panel: the header row with the tab bar laid out around the notch and the
// header buttons, and under it the content area (a timer alert, the mirror or the
// selected tab's view). Every choice comes from ExpandedPanelModel; this view lays out.
Item {
    id: root
    objectName: "expandedPanelView"

    property QtObject viewModel: null
    property QtObject overlay: null
    property QtObject actions: null
    // The home tab's now-playing card; none leaves Home without it.
    property QtObject cardModel: null
    property QtObject panelModels: null
    property real notchWidth: 0
    property real notchHeight: 0
    property real leftSpace: 0
    property real rightSpace: 0
    // The view of each tab by name, and of the alert and the mirror; the other areas'
    // views are added as they land (an absent one leaves the area empty).
    property var tabViews: ({ "home": "qrc:/Orbly/App/home/qml/HomeView.qml",
                              "shelf": "qrc:/Orbly/App/settings/qml/ShelfOrCoach.qml",
                              "clipboard": "qrc:/Orbly/App/clipboard/qml/ClipboardView.qml",
                              "calendar": "qrc:/Orbly/App/calls/qml/CalendarView.qml",
                              "timers": "qrc:/Orbly/App/productivity/qml/TimersView.qml",
                              "scratchpad": "qrc:/Orbly/App/productivity/qml/ScratchpadView.qml" })
    property url alertView: "qrc:/Orbly/App/productivity/qml/TimerAlertView.qml"
    property url mirrorView: "qrc:/Orbly/App/home/qml/MirrorView.qml"
    property alias model: panel

    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property color dim: Qt.rgba(1, 1, 1, panel.dimOpacity(highContrast))
    readonly property url contentView: panel.content === "alert" ? alertView
                                     : panel.content === "mirror" ? mirrorView
                                     : (tabViews[panel.content] !== undefined ? tabViews[panel.content] : "")
    // A tab's view outlives a closing panel as long as the panel's view does; the alert and
    // the mirror (it holds the camera) go with the panel.
    readonly property bool keepsContent: tabViews[panel.content] !== undefined

    ExpandedPanelModel {
        id: panel
        viewModel: root.viewModel
        // Out of sight (a closed panel keeps its view a while), a focus request waits for
        // the panel's next showing.
        overlay: root.visible ? root.overlay : null
        actions: root.actions
        leftSpace: root.leftSpace
        onFocusTabsRequested: tabBar.forceActiveFocus(Qt.TabFocusReason)
        onOverlayChanged: consumeFocusRequest()
    }
    Component.onCompleted: panel.consumeFocusRequest()

    Column {
        x: panel.sidePadding
        y: panel.topPadding
        width: Math.max(0, root.width - 2 * panel.sidePadding)
        height: Math.max(0, root.height - panel.topPadding - 14)
        spacing: 8

        StaggerIn {
            id: headerRow
            index: 0
            width: parent.width
            height: Math.max(24, root.notchHeight)

            Item {
                objectName: "tabBar"
                id: tabBar
                anchors.verticalCenter: parent.verticalCenter
                width: tabRow.width
                height: tabRow.height
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTabList
                Accessible.name: qsTr("Jars")
                onActiveFocusChanged: panel.setTabsFocused(activeFocus)
                Keys.onLeftPressed: (event) => { event.accepted = panel.moveSelection(false) }
                Keys.onRightPressed: (event) => { event.accepted = panel.moveSelection(true) }

                Row {
                    id: tabRow
                    spacing: 0
                    Row {
                        objectName: "leftGroup"
                        spacing: 4
                        width: panel.isPill ? implicitWidth : panel.availableWidth
                        Repeater {
                            model: panel.leftTabs
                            PanelTabButton {
                                tabData: modelData
                                panel: root.model
                                bar: tabBar
                                dim: root.dim
                            }
                        }
                    }
                    Item {
                        objectName: "notchSpacer"
                        visible: !panel.isPill
                        width: root.notchWidth + 20
                        height: 1
                        Accessible.ignored: true
                    }
                    Row {
                        objectName: "rightGroup"
                        spacing: 4
                        visible: panel.rightTabs.length > 0
                        Repeater {
                            model: panel.rightTabs
                            PanelTabButton {
                                tabData: modelData
                                panel: root.model
                                bar: tabBar
                                dim: root.dim
                            }
                        }
                    }
                }
            }

            Row {
                objectName: "headerButtons"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                KeepAwakeHeaderButton {
                    objectName: "headerButton_keepAwake"
                    dim: root.dim
                }
                Repeater {
                    model: panel.headerButtons
                    PanelHeaderButton {
                        objectName: "headerButton_" + modelData.id
                        symbol: modelData.symbol
                        text: modelData.text
                        highlighted: modelData.highlighted
                        dim: root.dim
                        onClicked: panel.pressHeaderButton(modelData.id)
                    }
                }
            }
        }

        StaggerIn {
            index: 1
            width: parent.width
            height: Math.max(0, parent.height - headerRow.height - parent.spacing)

            Loader {
                id: content
                objectName: "panelContent"
                anchors.fill: parent
                active: root.contentView.toString() !== "" && (root.visible || root.keepsContent)
                source: root.contentView
                opacity: status === Loader.Ready ? 1 : 0
                Behavior on opacity {
                    enabled: panel.content === "alert" || panel.content === "mirror"
                    NumberAnimation { duration: 200 }
                }
                // Each view gets those of the panel's models it declares (a Binding on a
                // property the view lacks would warn on every load).
                onLoaded: {
                    for (const name of ["viewModel", "overlay", "cardModel", "panelModels"]) {
                        if (item.hasOwnProperty(name))
                            item[name] = Qt.binding(() => root[name])
                    }
                }
            }
        }
    }
}
