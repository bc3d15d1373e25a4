import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.App

// The two ears beside the notch and the gap between them: glyphs of the full chips and
// the collapsed symbols on the left, their values, the privacy dots and the keep-awake
// glyph on the right. What to draw comes from EarsModel; this view lays it out.
Item {
    id: root
    objectName: "earsView"

    property QtObject viewModel: null
    property real notchWidth: 0
    property real notchHeight: 0
    // The room beside the notch on each side: the ears' widths.
    property real leftSpace: 0
    property real rightSpace: -1
    readonly property real earWidth: leftSpace
    readonly property real rightWidth: rightSpace >= 0 ? rightSpace : leftSpace
    readonly property bool snapshot: NotchLook.hasSnapshotDate
    property alias model: ears

    Accessible.role: Accessible.StaticText
    Accessible.name: {
        keepAwakeGlyph.controls.isOn;
        return keepAwakeGlyph.controls.withGlyphLabel(ears.accessibleLabel);
    }

    EarsModel {
        id: ears
        viewModel: root.viewModel
        earWidth: root.earWidth
    }

    Row {
        objectName: "earsRow"
        height: root.notchHeight
        anchors.verticalCenter: parent.verticalCenter
        x: (root.width - width) / 2
        spacing: 0

        // Left ear.
        Item {
            objectName: "leftEar"
            width: root.earWidth
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 5
                Row {
                    objectName: "fullGlyphs"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Repeater {
                        model: ears.chips
                        ActivityGlyph {
                            objectName: "earGlyph" + index
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: modelData.glyph
                            artwork: ears.artwork
                        }
                    }
                }
                Repeater {
                    model: ears.collapsed
                    // A symbol, or a feature's own view of its slot.
                    Item {
                        id: collapsedItem
                        readonly property bool isSymbol: modelData.kind === "symbol"
                        readonly property bool isSlot: collapsedSlot.slotView !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        visible: isSymbol || isSlot
                        implicitWidth: isSymbol ? collapsedSymbol.implicitWidth : collapsedSlot.implicitWidth
                        implicitHeight: isSymbol ? collapsedSymbol.implicitHeight : collapsedSlot.implicitHeight
                        CorvanaSymbol {
                            id: collapsedSymbol
                            objectName: "collapsedSymbol" + index
                            anchors.centerIn: parent
                            visible: collapsedItem.isSymbol
                            name: modelData.symbol !== undefined ? modelData.symbol : ""
                            pointSize: 9
                            color: modelData.color
                        }
                        ActivityGlyph {
                            id: collapsedSlot
                            objectName: "collapsedSlot" + index
                            anchors.centerIn: parent
                            visible: collapsedItem.isSlot
                            glyph: modelData.kind === "slot" ? modelData : ({})
                            part: "collapsedGlyph"
                        }
                    }
                }
            }
        }

        // The notch itself.
        Item { objectName: "earsGap"; width: root.notchWidth; height: parent.height }

        // Right ear.
        Item {
            objectName: "rightEar"
            width: root.rightWidth
            height: parent.height
            clip: true

            // The announced track, keyed on its track: a new track takes the other slot, so
            // one flash cross-fades with the next as with the values. Its label belongs to
            // the panel's now-playing views.
            Item {
                id: flashSlots
                anchors.fill: parent
                property int front: 0
                property var keys: ["", ""]
                property var lines: ["", ""]
                readonly property string key: ears.flashKey
                function take(key) {
                    if (key === "" || keys[front] === key)
                        return
                    const next = keys[front] === "" ? front : 1 - front
                    const updated = keys.slice()
                    updated[next] = key
                    keys = updated
                    const shown = lines.slice()
                    shown[next] = ears.flashLine
                    lines = shown
                    front = next
                }
                onKeyChanged: take(key)
                Component.onCompleted: take(key)
                Repeater {
                    model: 2
                    Item {
                        objectName: "flashSlot" + index
                        readonly property string trackKey: flashSlots.keys[index]
                        x: 6
                        width: Math.max(0, flashSlots.width - 6 - 12 - trailing.width - 5)
                        height: flashSlots.height
                        opacity: ears.showsFlash && trackKey === ears.flashKey ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity {
                            enabled: !root.snapshot
                            NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchLook.easeOut }
                        }
                        TrackFlashLabel {
                            width: parent.width
                            anchors.verticalCenter: parent.verticalCenter
                            line: flashSlots.lines[index]
                        }
                    }
                }
            }

            Row {
                id: values
                objectName: "earValues"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: trailing.left
                anchors.rightMargin: trailing.width > 0 ? 5 : 0
                spacing: 8
                opacity: ears.showsFlash ? 0 : 1
                visible: opacity > 0
                Behavior on opacity {
                    enabled: !root.snapshot
                    NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchLook.easeOut }
                }
                Repeater {
                    model: ears.chips
                    // A value, or a feature's own view of its slot.
                    Item {
                        id: valueItem
                        readonly property bool isSlot: valueSlot.slotView !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: isSlot ? valueSlot.implicitWidth : plainValue.implicitWidth
                        implicitHeight: isSlot ? valueSlot.implicitHeight : plainValue.implicitHeight
                        ActivityValue {
                            id: plainValue
                            objectName: "earValue" + index
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !valueItem.isSlot
                            value: modelData.value
                            model: ears
                            offeredWidth: Math.max(0, (root.rightWidth - 12 - trailing.width - 5
                                                       - 8 * (ears.chips.length - 1)) / Math.max(1, ears.chips.length))
                        }
                        ActivityGlyph {
                            id: valueSlot
                            objectName: "earValueSlot" + index
                            anchors.centerIn: parent
                            visible: valueItem.isSlot
                            glyph: modelData.value.kind === "slot" ? modelData.value : ({})
                            part: "earValue"
                        }
                    }
                }
            }

            Row {
                id: trailing
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 12
                spacing: 5

                // Privacy dots.
                Row {
                    id: dots
                    objectName: "privacyDots"
                    visible: ears.privacy.shown === true
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Accessible.role: Accessible.StaticText
                    Accessible.name: ears.privacy.label !== undefined ? ears.privacy.label : ""

                    Item {
                        id: micDot
                        objectName: "micDot"
                        visible: ears.privacy.microphone === true
                        readonly property bool isButton: ears.privacy.micButton === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: isButton ? 18 : micShape.width
                        height: isButton ? 22 : micShape.height
                        HitZone.id: "ears.mic"
                        HitZone.presentation: "collapsed"
                        HitZone.enabled: micDot.isButton && micDot.visible
                        Accessible.role: isButton ? Accessible.Button : Accessible.Graphic
                        Accessible.name: ears.privacy.micTooltip !== undefined ? ears.privacy.micTooltip : ""
                        Accessible.onPressAction: if (micDot.isButton) ears.toggleMicMute()

                        Item {
                            id: micShape
                            anchors.centerIn: parent
                            readonly property bool slashed: (ears.privacy.micSymbol || "") !== ""
                            width: slashed ? slash.implicitWidth : 6
                            height: slashed ? slash.implicitHeight : 6
                            Rectangle {
                                objectName: "micCircle"
                                visible: !micShape.slashed
                                anchors.fill: parent
                                radius: 3
                                color: ActivityPalette.orange
                            }
                            CorvanaSymbol {
                                id: slash
                                objectName: "micSlash"
                                visible: micShape.slashed
                                anchors.centerIn: parent
                                name: ears.privacy.micSymbol || ""
                                pointSize: 9
                                color: ActivityPalette.orange
                            }
                        }
                        MouseArea {
                            id: micMouse
                            objectName: "micButton"
                            anchors.fill: parent
                            enabled: micDot.isButton
                            hoverEnabled: micDot.isButton
                            onClicked: ears.toggleMicMute()
                        }
                        // Below the dot, after the usual pause, so it never covers the dot.
                        CorvanaToolTip {
                            objectName: "micTooltip"
                            delay: 500
                            shown: micDot.isButton && micMouse.containsMouse
                            text: ears.privacy.micTooltip || ""
                        }
                    }
                    Rectangle {
                        objectName: "cameraDot"
                        visible: ears.privacy.camera === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: ActivityPalette.green
                        Accessible.ignored: true
                    }
                }

                KeepAwakeEarGlyph {
                    id: keepAwakeGlyph
                    objectName: "keepAwakeGlyph"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
