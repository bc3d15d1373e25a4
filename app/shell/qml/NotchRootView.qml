import QtQuick
import Corvana.UI
import Orbly.Shell

// The notch surface in its panel: the outline with its finish and hairline, the view of
// the presentation, the drop and pulse rings. Every choice comes from the view model; this
// view draws and animates. The panel is transparent around it and always dark.
Item {
    id: root

    required property QtObject viewModel
    // The shared overlay (its `message` and `pulse`); none until it is given.
    property QtObject overlay: null
    // The notch actions (the panel's keyboard and commands); none until given.
    property QtObject actions: null
    // The home tab's now-playing card; none until given.
    property QtObject cardModel: null
    // The models of the panel's other views by name (`panelModels.timers`); none until given.
    property QtObject panelModels: null
    // The views of the presentations, from their areas; an empty one shows nothing.
    property url expandedView: "qrc:/Orbly/App/home/qml/ExpandedPanelView.qml"
    property url peekView: "qrc:/Orbly/App/activities/qml/PeekView.qml"
    property url messageView: "qrc:/Orbly/App/activities/qml/MessagePeekView.qml"
    property url earPeekView: "qrc:/Orbly/App/home/qml/EarPeekView.qml"
    property url earsView: "qrc:/Orbly/App/activities/qml/EarsView.qml"

    // View state: a file drag hangs over the surface and may be dropped; the pulse ring.
    property bool dropTargeted: false
    property real pulse: 0

    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property bool hasMessage: overlay !== null && overlay.message !== undefined && overlay.message !== null
    readonly property string branch: {
        root.viewModel.contentBranch;
        return root.viewModel.contentBranchFor(root.hasMessage);
    }
    readonly property rect area: viewModel.surface
    readonly property rect notch: viewModel.notch
    readonly property bool expanded: viewModel.presentation === "expanded"
    readonly property bool glass: NotchLook.usesGlass(expanded, NotchLook.hasSnapshotDate, NotchLook.panelFinish,
                                                      Corvana.reduceTransparency)

    Corvana.dark: true

    MorphValue { id: flare; target: root.viewModel.outlineFlare; reduceMotion: root.reduceMotion }
    MorphValue { id: topRadius; target: root.viewModel.outlineTopRadius; reduceMotion: root.reduceMotion }
    MorphValue { id: bottomRadius; target: root.viewModel.outlineBottomRadius; reduceMotion: root.reduceMotion }
    MorphValue { id: centreX; target: root.area.x + root.area.width / 2; reduceMotion: root.reduceMotion }
    MorphValue { id: centreY; target: root.area.y + root.area.height / 2; reduceMotion: root.reduceMotion }
    MorphValue { id: frameWidth; target: Math.max(1, root.area.width); reduceMotion: root.reduceMotion }
    MorphValue { id: frameHeight; target: Math.max(1, root.area.height); reduceMotion: root.reduceMotion }

    function setDropTargeted(reported) {
        const targeted = root.viewModel.dropTargetFor(reported)
        if (targeted !== root.dropTargeted) {
            root.dropTargeted = targeted
            root.viewModel.reportDropTargeted(targeted)
        }
    }

    // Each pulse schedules its own fade; a newer pulse does not cancel an older one's.
    function startPulse() {
        if (root.reduceMotion) {
            pulseAnimation.stop()
            root.pulse = 0.8
            pulseReset.createObject(root, { interval: 1200, animated: false })
        } else {
            pulseAnimation.stop()
            pulseAnimation.to = 1
            pulseAnimation.duration = 350
            pulseAnimation.easing.bezierCurve = NotchLook.easeOut
            pulseAnimation.start()
            pulseReset.createObject(root, { interval: 450, animated: true })
        }
    }

    NumberAnimation {
        id: pulseAnimation
        target: root
        property: "pulse"
        easing.type: Easing.BezierSpline
    }

    Component {
        id: pulseReset
        Timer {
            property bool animated: true
            running: true
            onTriggered: {
                if (animated) {
                    pulseAnimation.stop()
                    pulseAnimation.to = 0
                    pulseAnimation.duration = 700
                    pulseAnimation.easing.bezierCurve = NotchLook.easeIn
                    pulseAnimation.start()
                } else {
                    pulseAnimation.stop()
                    root.pulse = 0
                }
                destroy()
            }
        }
    }

    Connections {
        target: root.overlay
        ignoreUnknownSignals: true
        function onPulseChanged() { root.startPulse() }
    }

    Item {
        id: surface
        objectName: "notchSurface"

        visible: root.viewModel.hasGeometry
        width: frameWidth.value
        height: frameHeight.value
        x: centreX.value - width / 2
        y: centreY.value - height / 2
        clip: true
        // Pointer and drop events count only inside the outline.
        containmentMask: finish

        Accessible.role: Accessible.Pane
        Accessible.name: root.viewModel.accessibilityLabel
        Accessible.description: root.viewModel.primaryActionName
        Accessible.onPressAction: root.viewModel.performPrimaryAction()
        Accessible.onToggleAction: root.viewModel.performQuickPalette()

        // The finish: black, or the darkened glass with a black band as high as the notch.
        MorphShape {
            id: finish
            objectName: "notchFinish"
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            // Linux desktops blur nothing behind a window: the glass is a dark translucent
            // layer over what lies below.
            fillColor: root.glass ? Qt.rgba(0.11, 0.11, 0.12, 0.55) : NotchLook.black
        }
        MorphShape {
            objectName: "notchGlassShade"
            visible: root.glass
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            fillColor: Qt.rgba(0, 0, 0, 0.5)
        }
        MorphShape {
            objectName: "notchGlassBand"
            visible: root.glass
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            fillColor: NotchLook.black
            fillHeight: Math.max(1, height) * NotchLook.glassBandFraction(root.notch.height, height)
        }

        MorphShape {
            id: hairline
            objectName: "notchHairline"
            visible: root.viewModel.showsHairline
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            strokeColor: Qt.rgba(1, 1, 1, root.viewModel.hairlineOpacity(root.highContrast))
            lineWidth: root.viewModel.hairlineWidth(root.highContrast)
            strokeMaskTop: root.notch.height
        }

        // Files dropped on the notch go to the shelf; declared below the content, so the
        // panel's own drop targets (the shelf's jar and wells) take a drag first.
        DropArea {
            objectName: "notchDropArea"
            anchors.fill: parent
            // Files, links (browsers offer them as these) and text.
            keys: ["text/uri-list", "text/x-moz-url", "_NETSCAPE_URL", "text/plain", "text/plain;charset=utf-8"]
            // What is taken is a copy: the shelf keeps the file where it is, and a move would
            // have the source delete it.
            onEntered: (drag) => {
                root.setDropTargeted(true)
                if (root.viewModel.acceptsDrops)
                    drag.accept(Qt.CopyAction)
                else
                    drag.accepted = false
            }
            // The source hears a refusal where nothing could take the files; the drag is
            // still followed, so the notch opens on the Shelf tab and sees it leave.
            onPositionChanged: (drag) => {
                if (root.viewModel.canTakeDrops())
                    drag.accept(Qt.CopyAction)
                else
                    drag.accepted = false
            }
            onExited: root.setDropTargeted(false)
            onDropped: (drop) => {
                // The drop goes over whole: each format with its bytes.
                const formats = drop.formats
                const taken = root.viewModel.acceptDroppedData(formats,
                                                               formats.map(f => drop.getDataAsArrayBuffer(f)))
                // A refused drop tells the source nothing was done.
                if (taken)
                    drop.accept(Qt.CopyAction)
                else {
                    drop.action = Qt.IgnoreAction
                    drop.accepted = false
                }
                root.setDropTargeted(false)
            }
        }

        Item {
            id: content
            anchors.fill: parent

            NotchContentSlot {
                objectName: "expandedContent"
                anchors.fill: parent
                shown: root.branch === "expanded"
                // Re-opened within half a minute, the panel shows the views it had.
                keepFor: 30000
                view: root.expandedView
                overlay: root.overlay
                actions: root.actions
                cardModel: root.cardModel
                panelModels: root.panelModels
                inDuration: 200
                inDelay: root.reduceMotion ? 0 : 170
                outDuration: 70
                outEaseIn: true
                viewModel: root.viewModel
                notchWidth: root.notch.width
                notchHeight: root.notch.height
                leftSpace: root.viewModel.leftSpace
                rightSpace: root.viewModel.rightSpace
            }
            NotchContentSlot {
                objectName: "peekContent"
                anchors.fill: parent
                shown: root.branch === "peek"
                view: root.peekView
                inDuration: 180
                outDuration: 180
                inDelay: root.reduceMotion ? 0 : 80
                outDelay: inDelay
                viewModel: root.viewModel
                notchWidth: root.notch.width
                notchHeight: root.notch.height
            }
            NotchContentSlot {
                objectName: "messageContent"
                anchors.fill: parent
                shown: root.branch === "message"
                view: root.messageView
                overlay: root.overlay
                inDuration: 180
                outDuration: 180
                inDelay: root.reduceMotion ? 0 : 80
                outDelay: inDelay
                viewModel: root.viewModel
                notchWidth: root.notch.width
                notchHeight: root.notch.height
            }
            NotchContentSlot {
                objectName: "earPeekContent"
                anchors.fill: parent
                shown: root.branch === "earPeek"
                view: root.earPeekView
                inDuration: 180
                outDuration: 180
                inDelay: root.reduceMotion ? 0 : 60
                outDelay: inDelay
                viewModel: root.viewModel
                notchWidth: root.notch.width
                notchHeight: root.notch.height
            }
            NotchContentSlot {
                objectName: "earsContent"
                anchors.fill: parent
                shown: root.branch === "ears"
                view: root.earsView
                inDuration: 200
                outDuration: 200
                viewModel: root.viewModel
                notchWidth: root.notch.width
                notchHeight: root.notch.height
                leftSpace: root.viewModel.leftSpace
                rightSpace: root.viewModel.rightSpace
            }
        }

        MorphShape {
            objectName: "dropRing"
            visible: root.dropTargeted
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            strokeColor: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, 0.85)
            lineWidth: 1.5
        }
        MorphShape {
            objectName: "pulseRing"
            visible: root.pulse > 0
            anchors.fill: parent
            flare: flare.value
            topRadius: topRadius.value
            bottomRadius: bottomRadius.value
            strokeColor: Qt.rgba(NotchLook.accent.r, NotchLook.accent.g, NotchLook.accent.b, root.pulse * 0.9)
            lineWidth: 2
        }
    }
}
