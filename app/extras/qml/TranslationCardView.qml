import QtQuick
import QtQuick.Shapes
import Corvana.UI

// One translation through its phases: the check and the run ("Translating…"), a missing
// language pair with "Try Again", the result with a copy chip, or the failure's message.
Column {
    id: root
    // The card model; its `translation` is the runner of the job.
    property QtObject model
    readonly property QtObject runner: root.model ? root.model.translation : null
    readonly property string phase: root.runner ? root.runner.phase : ""
    signal close()

    spacing: 10

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    CardHeader {
        objectName: "translationCardHeader"
        width: root.width
        symbol: "translate"
        title: root.runner.headerTitle
        trailing: root.runner.trailing
        tones: root.model
        onClose: root.close()
    }
    Text {
        objectName: "translationSource"
        width: root.width
        text: root.runner.text
        textFormat: Text.PlainText
        font: root.reweighted(CorvanaType.font("subheadline"), Font.Medium)
        color: Qt.rgba(1, 1, 1, root.model.secondaryTone)
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.StaticText
        Accessible.name: root.runner.originalLabel
        Accessible.description: root.runner.text
    }

    Row {
        objectName: "translationProgress"
        visible: root.phase === "checking" || root.phase === "translating"
        spacing: 8
        Item {
            id: spinner
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(1, 1, 1, root.model.primaryTone)
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 7; centerY: 7; radiusX: 5.5; radiusY: 5.5
                        startAngle: 0; sweepAngle: 270
                    }
                }
            }
            RotationAnimator on rotation {
                running: spinner.visible
                from: 0; to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.runner.progressText
            textFormat: Text.PlainText
            font: root.reweighted(CorvanaType.font("callout"), Font.Medium)
            color: Qt.rgba(1, 1, 1, root.model.primaryTone)
        }
    }

    Column {
        objectName: "translationNeedsDownload"
        visible: root.phase === "needsDownload"
        width: root.width
        spacing: 8
        Text {
            objectName: "translationNeedsDownloadText"
            width: parent.width
            text: root.runner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: root.reweighted(CorvanaType.font("callout"), Font.Medium)
            color: Qt.rgba(1, 1, 1, root.model.primaryTone)
        }
        CorvanaButton {
            objectName: "translationRetry"
            kind: "quiet"
            text: root.runner.retryLabel
            onClicked: root.runner.retry()
        }
    }

    Column {
        objectName: "translationDone"
        visible: root.phase === "done"
        width: root.width
        spacing: 8
        Flickable {
            id: resultScroll
            objectName: "translationResultScroll"
            width: parent.width
            height: Math.min(200, resultText.implicitHeight)
            contentWidth: width
            contentHeight: resultText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextEdit {
                id: resultText
                objectName: "translationResult"
                width: resultScroll.width - 8
                text: root.runner.result
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: root.reweighted(CorvanaType.font("body"), Font.Medium)
                color: "white"
                selectionColor: Qt.rgba(1, 1, 1, 0.3)
            }
            // Shown whenever the text is taller than the area.
            Rectangle {
                objectName: "translationScrollIndicator"
                visible: resultScroll.contentHeight > resultScroll.height
                x: resultScroll.width - width
                y: resultScroll.contentY + resultScroll.visibleArea.yPosition * resultScroll.height
                width: 3
                height: Math.max(12, resultScroll.visibleArea.heightRatio * resultScroll.height)
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.35)
            }
        }
        Item {
            width: parent.width
            height: chip.implicitHeight
            CopyChip {
                id: chip
                objectName: "translationCopy"
                anchors.right: parent.right
                label: root.model.copyLabel
                value: root.runner.result
                mono: false
                copied: root.model.copiedChips.indexOf("translation") >= 0
                tones: root.model
                onClicked: root.model.copy("translation", root.runner.result)
            }
        }
    }

    Text {
        objectName: "translationFailure"
        visible: root.phase === "failed"
        width: root.width
        text: root.phase === "failed" ? root.runner.message : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: root.reweighted(CorvanaType.font("callout"), Font.Medium)
        color: Qt.rgba(1, 1, 1, root.model.primaryTone)
    }
}
