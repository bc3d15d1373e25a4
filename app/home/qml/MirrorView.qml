import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QtMultimedia
import Qt5Compat.GraphicalEffects
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The mirror pane: on the left a 4:3 pane with the mirrored camera picture (and a spinner
// while it starts) or a message, on the right the title, the hint and "Close Mirror".
// Everything it shows comes from the mirror's model (`panelModels.mirror`).
Item {
    id: root
    objectName: "mirrorView"

    property QtObject panelModels: null
    readonly property QtObject mirror: panelModels && panelModels.mirror ? panelModels.mirror : null
    // NotchLook.highContrast, read from the properties so that it follows a change.
    readonly property bool highContrast: Corvana.increasedContrast || NotchLook.increaseContrast
    readonly property real spacing: 14
    // The side column keeps at least this much; the pane takes the rest of the height.
    readonly property real sideMinimum: 120
    readonly property real paneHeight: Math.max(0, Math.min(height, (width - spacing - sideMinimum) * 3 / 4))

    Item {
        id: pane
        objectName: "mirrorPane"
        anchors.verticalCenter: parent.verticalCenter
        width: root.paneHeight * 4 / 3
        height: root.paneHeight

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.06)
        }

        Loader {
            objectName: "mirrorPicture"
            anchors.fill: parent
            active: root.mirror !== null && root.mirror.showsPicture
            sourceComponent: Component {
                Item {
                    id: picture
                    // Rounded where the renderer runs shaders; the software renderer clips
                    // to the rectangle.
                    readonly property bool rounded: GraphicsInfo.api !== GraphicsInfo.Software
                    Item {
                        id: frame
                        anchors.fill: parent
                        clip: true
                        layer.enabled: picture.rounded
                        layer.effect: OpacityMask { maskSource: corners }
                        Rectangle {
                            anchors.fill: parent
                            color: "black"
                        }
                        VideoOutput {
                            id: video
                            objectName: "cameraPreview"
                            anchors.fill: parent
                            fillMode: VideoOutput.PreserveAspectCrop
                            // Mirrored left to right, as a mirror shows the face.
                            transform: Scale {
                                objectName: "previewMirroring"
                                origin.x: video.width / 2
                                xScale: -1
                            }
                            property QtObject attachedTo: null
                            Component.onCompleted: {
                                attachedTo = root.mirror
                                attachedTo.attachPreview(video)
                            }
                            Component.onDestruction: if (attachedTo) attachedTo.detachPreview(video)
                        }
                    }
                    Rectangle {
                        id: corners
                        anchors.fill: parent
                        radius: 14
                        visible: false
                    }
                    Item {
                        id: spinner
                        objectName: "mirrorSpinner"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        visible: root.mirror !== null && root.mirror.showsSpinner
                        Shape {
                            anchors.fill: parent
                            ShapePath {
                                strokeColor: "white"
                                strokeWidth: 2
                                fillColor: "transparent"
                                capStyle: ShapePath.RoundCap
                                PathAngleArc {
                                    centerX: 8; centerY: 8
                                    radiusX: 7; radiusY: 7
                                    startAngle: 0
                                    sweepAngle: 270
                                }
                            }
                        }
                        RotationAnimator on rotation {
                            from: 0
                            to: 360
                            duration: 900
                            loops: Animation.Infinite
                            running: spinner.visible
                        }
                    }
                }
            }
        }

        Column {
            id: message
            objectName: "mirrorMessage"
            anchors.centerIn: parent
            width: Math.max(0, pane.width - 16)
            spacing: 6
            visible: root.mirror !== null && root.mirror.showsMessage
            opacity: root.mirror ? root.mirror.messageOpacity(root.highContrast) : 1

            CorvanaSymbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "video.slash.fill"
                pointSize: 18
                color: "white"
            }
            Text {
                objectName: "mirrorMessageText"
                width: parent.width
                text: root.mirror ? root.mirror.message : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: CorvanaType.font("subheadline")
                color: "white"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            MirrorButton {
                objectName: "mirrorMessageButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.mirror !== null && root.mirror.buttonText !== ""
                text: root.mirror ? root.mirror.buttonText : ""
                onClicked: root.mirror.pressButton()
            }
        }
    }

    ColumnLayout {
        objectName: "mirrorSide"
        x: pane.width + root.spacing
        width: Math.max(0, root.width - x)
        height: pane.height
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Row {
            spacing: 5
            CorvanaSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "web.camera.fill"
                pointSize: 13
                color: "white"
            }
            Text {
                objectName: "mirrorTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: CorvanaKit.localized("Mirror")
                textFormat: Text.PlainText
                font: CorvanaType.font("headline")
                color: "white"
            }
        }
        Text {
            objectName: "mirrorHint"
            Layout.fillWidth: true
            text: CorvanaKit.localized("The camera turns off when the notch closes.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: CorvanaType.font("subheadline")
            color: Qt.rgba(1, 1, 1, root.mirror ? root.mirror.hintOpacity(root.highContrast) : 0.56)
        }
        Item {
            Layout.fillHeight: true
        }
        MirrorButton {
            objectName: "closeMirrorButton"
            text: CorvanaKit.localized("Close Mirror")
            onClicked: if (root.mirror) root.mirror.close()
        }
    }
}
