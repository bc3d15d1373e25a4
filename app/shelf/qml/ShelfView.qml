import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf
import Orbly.App

// The Shelf tab: the jar of pebbles (or its invitation) and, beside it, the quick-actions
// column, or the drop wells while files are dragged over the notch. Its model comes from
// the panel's "shelf" model once (`panelModels.shelf.makeTab`); every choice is the model's.
Item {
    id: root
    objectName: "shelfView"
    property QtObject panelModels: null
    property QtObject tab: null
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property bool wellsShowing: tab !== null && tab.wellsShowing
    readonly property color secondary: Qt.rgba(1, 1, 1, ShelfLook.secondaryOpacity(contrast))
    // The wells last shown: kept while they fade, so the well under a drop outlives the
    // drag's end (the drag ends just before its drop arrives) and the list is not remade.
    property var shownTargets: []
    function updateTargets() {
        if (!wellsShowing)
            return
        const targets = tab.visibleTargets
        if (JSON.stringify(targets) !== JSON.stringify(shownTargets))
            shownTargets = targets
    }
    onWellsShowingChanged: updateTargets()

    function makeTab() {
        if (tab === null && panelModels && panelModels.shelf)
            tab = panelModels.shelf.makeTab(root)
    }
    onPanelModelsChanged: makeTab()
    Component.onCompleted: makeTab()
    // A tab switch in the middle of a drag leaves no stale zone or marker.
    Component.onDestruction: if (tab) tab.disappear()
    onVisibleChanged: if (!visible && tab) tab.disappear()
    Binding {
        target: root.tab
        property: "reduceMotion"
        value: root.reduceMotion
        when: root.tab !== null
    }

    Row {
        anchors.fill: parent
        spacing: 12

        StaggerIn {
            index: 1
            width: Math.max(0, parent.width - 176 - parent.spacing)
            height: parent.height

            Item {
                id: jar
                objectName: "shelfJar"
                anchors.fill: parent
                Accessible.role: Accessible.Grouping
                Accessible.name: CorvanaKit.localized("Shelf")

                ShelfKeyCatcher {
                    objectName: "shelfKeyCatcher"
                    anchors.centerIn: parent
                    width: 1
                    height: 1
                    interaction: root.tab ? root.tab.interaction : null
                }

                GlassWell {
                    anchors.fill: parent
                    // Sized by the jar, never by what it holds.
                    implicitWidth: 0
                    implicitHeight: 0
                    cornerRadius: 16
                    highlighted: root.tab !== null && root.tab.jarTargeted

                    Column {
                        objectName: "emptyJar"
                        visible: root.tab === null || root.tab.count === 0
                        anchors.centerIn: parent
                        width: parent.width - 20
                        spacing: 6
                        CorvanaSymbol {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "tray.and.arrow.down"
                            pointSize: 20
                            font.weight: Font.Light
                            color: root.secondary
                        }
                        CorvanaText {
                            id: invitation
                            objectName: "emptyJarTitle"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            style: "callout"
                            weight: Font.Medium
                            color: root.secondary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.max(1, Math.floor(font.pixelSize * 0.85))
                            text: CorvanaKit.localized("Drop files into the jar")
                        }
                        CorvanaText {
                            objectName: "emptyJarHint"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            style: "footnote"
                            color: Qt.rgba(1, 1, 1, ShelfLook.faintOpacity(root.contrast))
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            text: CorvanaKit.localized("Shake while dragging to summon it anywhere")
                        }
                    }

                    ListView {
                        id: strip
                        objectName: "pebbleStrip"
                        visible: root.tab !== null && root.tab.count > 0
                        anchors.fill: parent
                        orientation: ListView.Horizontal
                        spacing: 8
                        leftMargin: 10
                        rightMargin: 10
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: root.tab ? root.tab.items : null

                        // A tap on empty space: nothing selected, the shelf keys kept.
                        MouseArea {
                            objectName: "stripBackground"
                            parent: strip.contentItem
                            z: -1
                            x: -strip.leftMargin
                            width: Math.max(strip.width, strip.contentWidth + strip.leftMargin + strip.rightMargin)
                            height: strip.height
                            onClicked: if (root.tab) root.tab.backgroundTap()
                        }

                        delegate: Item {
                            id: slot
                            required property var itemID
                            required property string path
                            required property string name
                            required property int index
                            property real dropProgress: 1
                            width: pebble.width
                            height: strip.height

                            PebbleView {
                                id: pebble
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 8
                                tab: root.tab
                                itemID: slot.itemID
                                path: slot.path
                                name: slot.name
                                dropProgress: slot.dropProgress
                                selected: root.tab ? (root.tab.selectionRevision, root.tab.isSelected(slot.itemID)) : false
                                focused: root.tab ? (root.tab.selectionRevision, root.tab.isFocused(slot.itemID)) : false
                            }
                            // The insertion point of a drag over the pebbles.
                            Rectangle {
                                objectName: "dropMarker"
                                readonly property QtObject interaction: root.tab ? root.tab.interaction : null
                                readonly property bool shown: interaction !== null && interaction.hasDropMarker
                                                              && interaction.dropMarkerID === slot.itemID
                                readonly property bool after: interaction !== null && interaction.dropMarkerAfter
                                visible: shown
                                width: 2
                                height: 44
                                radius: 1
                                color: NotchLook.accent
                                anchors.verticalCenter: pebble.verticalCenter
                                x: after ? parent.width - width + 5 : -5
                            }
                        }

                        add: root.reduceMotion ? fadeIn : dropIn
                        remove: root.reduceMotion ? fadeOut : shrinkOut
                        displaced: Transition {
                            enabled: !root.reduceMotion
                            NumberAnimation { property: "x"; duration: 250; easing.type: Easing.OutCubic }
                        }

                        NumberAnimation {
                            id: scroll
                            target: strip
                            property: "contentX"
                            duration: 200
                            easing.type: Easing.OutCubic
                        }
                        function scrollTo(index) {
                            if (index < 0)
                                return
                            const from = contentX
                            positionViewAtIndex(index, ListView.Contain)
                            if (root.reduceMotion || NotchLook.hasSnapshotDate)
                                return
                            const to = contentX
                            contentX = from
                            scroll.to = to
                            scroll.restart()
                        }
                    }
                    Transition {
                        id: dropIn
                        NumberAnimation { property: "dropProgress"; from: 0; to: 1; duration: 420; easing.type: Easing.OutBack; easing.overshoot: 1.2 }
                    }
                    Transition {
                        id: fadeIn
                        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
                    }
                    Transition {
                        id: shrinkOut
                        NumberAnimation { property: "opacity"; to: 0; duration: 180 }
                        NumberAnimation { property: "scale"; to: 0.6; duration: 180 }
                    }
                    Transition {
                        id: fadeOut
                        NumberAnimation { property: "opacity"; to: 0; duration: 120 }
                    }

                    RippleView {
                        anchors.fill: parent
                        enabled: false
                        trigger: root.tab ? root.tab.ripple : 0
                    }
                }

                Rectangle {
                    objectName: "jarOutline"
                    anchors.fill: parent
                    radius: 16
                    color: "transparent"
                    border.width: 1.5
                    border.color: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b,
                                          root.tab ? root.tab.jarOutlineOpacity : 0)
                    Behavior on border.color {
                        enabled: !NotchLook.hasSnapshotDate
                        ColorAnimation { duration: 150; easing.type: Easing.OutCubic }
                    }
                }
                CorvanaText {
                    objectName: "jarLabel"
                    x: 10
                    y: 7
                    width: parent.width - 20
                    visible: opacity > 0
                    opacity: root.wellsShowing ? 1 : 0
                    Behavior on opacity {
                        enabled: !NotchLook.hasSnapshotDate
                        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                    }
                    style: "caption"
                    weight: Font.DemiBold
                    color: root.tab && root.tab.jarTargeted ? "white" : root.secondary
                    text: CorvanaKit.localized("Shelf")
                }

                DropArea {
                    objectName: "jarDropArea"
                    anchors.fill: parent
                    keys: ["text/uri-list", "text/x-moz-url", "_NETSCAPE_URL", "text/plain", "text/plain;charset=utf-8"]
                    onEntered: drag => {
                        if (root.tab)
                            root.tab.jarTargeted = true
                        drag.accept(Qt.CopyAction)
                    }
                    onExited: if (root.tab) root.tab.jarTargeted = false
                    onDropped: drop => {
                        const formats = drop.formats
                        const taken = root.tab !== null
                                      && root.tab.acceptDroppedData(formats, formats.map(f => drop.getDataAsArrayBuffer(f)))
                        if (taken) {
                            drop.accept(Qt.CopyAction)
                        } else {
                            drop.action = Qt.IgnoreAction
                            drop.accepted = false
                        }
                        if (root.tab)
                            root.tab.jarTargeted = false
                    }
                }
            }
        }

        StaggerIn {
            index: 2
            width: 176
            height: parent.height

            ShelfActionColumn {
                anchors.fill: parent
                visible: opacity > 0
                opacity: root.wellsShowing ? 0 : 1
                Behavior on opacity {
                    enabled: !NotchLook.hasSnapshotDate
                    NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                }
                model: root.tab ? root.tab.column : null
            }
            DropWellsView {
                anchors.fill: parent
                visible: opacity > 0
                opacity: root.wellsShowing ? 1 : 0
                Behavior on opacity {
                    enabled: !NotchLook.hasSnapshotDate
                    NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                }
                tab: root.tab
                targets: root.shownTargets
            }
        }
    }

    Connections {
        target: root.tab
        function onTargetsChanged() { root.updateTargets() }
        function onFocusChanged() {
            if (root.tab.focus !== undefined)
                strip.scrollTo(root.tab.indexOf(root.tab.focus))
        }
    }
}
