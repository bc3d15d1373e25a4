import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// A segmented picker with a sliding selection pill. `options` are shown verbatim in
// order; `selection` holds the chosen one.
Item {
    id: root
    property var options: []
    property string selection: ""
    signal selected(string option)

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property var selectionAnimation: reduceMotion ? SoftGlass.easeInOut(0.15)
                                              : SoftGlass.motion("selection", false)
    readonly property Item selectedSegment: {
        for (let i = 0; i < segments.count; ++i) {
            const item = segments.itemAt(i)
            if (item && item.option === selection)
                return item
        }
        return null
    }

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    Accessible.role: Accessible.PageTabList

    Rectangle {
        objectName: "segmentTrack"
        anchors.fill: parent
        radius: height / 2
        color: SoftGlass.fill("track", root.dark, root.increasedContrast)
    }

    // The pill: slides between segments, or fades with reduce motion.
    Item {
        id: pill
        objectName: "segmentPill"
        visible: root.selectedSegment !== null
        x: root.selectedSegment ? 3 + root.selectedSegment.x : 0
        y: 3
        width: root.selectedSegment ? root.selectedSegment.width : 0
        height: SoftGlass.size.segment
        Behavior on x {
            enabled: !root.reduceMotion
            NumberAnimation { duration: root.selectionAnimation.duration; easing: root.selectionAnimation.easing }
        }
        Behavior on width {
            enabled: !root.reduceMotion
            NumberAnimation { duration: root.selectionAnimation.duration; easing: root.selectionAnimation.easing }
        }
        SoftShadowOnly {
            radius: height / 2
            cutout: false
            fillColor: root.dark ? Qt.rgba(1, 1, 1, 0.16) : "white"
            shadow: ({ visible: true,
                       contact: { opacity: root.dark ? 0.25 : 0.08, radius: 1.5, y: 0.5 },
                       ambient: { opacity: 0, radius: 0, y: 0 } })
        }
        CorvanaStroke {
            anchors.fill: parent
            visible: root.increasedContrast
            cornerRadius: height / 2
            lineWidth: 1
            color: SoftGlass.contrast(root.dark, root.dark ? 0.28 : 0.22)
        }
    }

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            id: segments
            model: root.options
            delegate: SoftHover {
                id: segment
                required property var modelData
                readonly property string option: modelData
                readonly property bool isSelected: option === root.selection
                objectName: "segment-" + option
                effect: "fill"
                fillRadius: 13
                isEnabled: !isSelected
                T.AbstractButton {
                    id: button
                    text: segment.option
                    implicitWidth: label.implicitWidth + 24
                    implicitHeight: SoftGlass.size.segment
                    hoverEnabled: true
                    Accessible.name: segment.option
                    Accessible.checkable: true
                    Accessible.checked: segment.isSelected
                    onClicked: {
                        if (segment.isSelected)
                            return
                        root.selection = segment.option
                        root.selected(segment.option)
                    }
                    contentItem: Text {
                        id: label
                        text: segment.option
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        maximumLineCount: 1
                        font: CorvanaType.systemFont(13, "medium")
                        color: SoftGlass.contrast(root.dark, segment.isSelected ? 0.88
                                                  : root.increasedContrast ? 0.72 : 0.55)
                    }
                    background: Item {}
                }
            }
        }
    }

    // With reduce motion the pill fades into the new segment instead of sliding.
    onSelectionChanged: {
        if (reduceMotion) {
            pill.opacity = 0
            pillFade.restart()
        }
    }
    NumberAnimation {
        id: pillFade
        target: pill
        property: "opacity"
        to: 1
        duration: root.selectionAnimation.duration
        easing: root.selectionAnimation.easing
    }
}
