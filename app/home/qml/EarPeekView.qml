import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.Home

// The ear peek: the artwork in the left ear, four bars in the right one, and under the
// notch the previous, play/pause and next buttons beside the scrolling track line.
Item {
    id: root
    objectName: "earPeekView"

    property QtObject viewModel: null
    property real notchWidth: 0
    property real notchHeight: 0
    property alias model: peek
    readonly property real earWidth: Math.max(0, (width - notchWidth) / 2)

    EarPeekModel { id: peek; viewModel: root.viewModel }

    Column {
        anchors.fill: parent
        spacing: 0

        Row {
            objectName: "earPeekEars"
            width: parent.width
            height: root.notchHeight

            Item {
                width: root.earWidth
                height: parent.height
                EarArtwork {
                    objectName: "earArtwork"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 18
                    image: peek.artwork
                    hasImage: peek.hasArtwork
                }
            }
            Item { width: root.notchWidth; height: parent.height }
            Item {
                width: root.earWidth
                height: parent.height
                Row {
                    objectName: "earPeekBars"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    height: 12
                    spacing: 2
                    Accessible.ignored: true
                    Repeater {
                        model: peek.levels
                        Rectangle {
                            objectName: "earPeekBar" + index
                            anchors.bottom: parent.bottom
                            width: 2.5
                            height: Math.max(1, 12 * modelData)
                            radius: 1.25
                            color: peek.barColor
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(0, root.height - root.notchHeight)

            Row {
                objectName: "earPeekControls"
                visible: peek.hasInfo
                x: 10
                width: Math.max(0, parent.width - 10 - 14)
                height: Math.max(0, parent.height - 2)
                spacing: 8

                Row {
                    id: transport
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PeekControlButton {
                        objectName: "previousButton"
                        symbol: "backward.fill"
                        pointSize: 10
                        text: qsTr("Previous Track")
                        onClicked: peek.previousTrack()
                    }
                    PeekControlButton {
                        objectName: "playPauseButton"
                        symbol: peek.playPauseSymbol
                        pointSize: 12
                        text: peek.playPauseText
                        onClicked: peek.togglePlayPause()
                    }
                    PeekControlButton {
                        objectName: "nextButton"
                        symbol: "forward.fill"
                        pointSize: 10
                        text: qsTr("Next Track")
                        onClicked: peek.nextTrack()
                    }
                }
                Marquee {
                    objectName: "earPeekMarquee"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width - transport.width - parent.spacing)
                    height: parent.height
                    text: peek.line
                    gap: 28
                    speed: 28
                    accessibleLabel: peek.line
                    font: {
                        const f = CorvanaType.font("subheadline")
                        f.weight = Font.Medium
                        return f
                    }
                }
            }
        }
    }
}
