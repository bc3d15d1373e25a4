import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell

// The running transcript: the header with its buttons, the silent-call notice and the
// lines. A click copies a line; a final line can be starred. `copiedID` lives as long as
// this view.
ColumnLayout {
    id: view
    property QtObject card
    property bool contrast: false
    property string copiedID: ""
    // The last line id the list followed to; the first showing does not scroll.
    property string followedID: ""
    // How often the list scrolled to a new line.
    property int follows: 0
    // The list keeps showing its end as its last line grows, from the first follow until the
    // user scrolls away from the end (and again once they scroll back to it).
    property bool pinned: false
    readonly property color secondary: Qt.rgba(1, 1, 1, card.secondaryOpacity(contrast))
    readonly property color tertiary: Qt.rgba(1, 1, 1, card.tertiaryOpacity(contrast))
    readonly property color accent: Qt.rgba(69 / 255, 227 / 255, 211 / 255, 1)
    readonly property color warning: Qt.rgba(1.0, 0.62, 0.04, 1)

    spacing: 8
    Component.onCompleted: followedID = card.lastLineID

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        RedDot {
            id: dot
            objectName: "liveDot"
            hollow: view.card.paused
        }
        Text {
            objectName: "liveState"
            text: view.card.stateText
            textFormat: Text.PlainText
            font: CorvanaType.font("callout")
            color: "white"
            Component.onCompleted: font.weight = Font.DemiBold
        }
        Text {
            id: elapsed
            objectName: "liveElapsed"
            visible: view.card.hasSession
            text: view.card.elapsedText()
            textFormat: Text.PlainText
            font: CorvanaType.font("sectionLabel", 1, true)
            color: view.secondary
            Connections {
                target: view.card
                function onChanged() { elapsed.text = view.card.elapsedText() }
            }
            Timer {
                objectName: "liveClock"
                interval: 1000
                repeat: true
                running: view.card.ticks && view.visible
                onTriggered: elapsed.text = view.card.elapsedText()
            }
        }
        Item {
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "livePauseResume"
            symbol: view.card.paused ? "play.fill" : "pause.fill"
            label: view.card.text(view.card.paused ? "Resume" : "Pause")
            onClicked: view.card.paused ? view.card.resume() : view.card.pause()
        }
        IconButton {
            objectName: "liveStopSave"
            symbol: "stop.fill"
            label: view.card.text("Stop and save")
            tint: dot.transcriptRed
            onClicked: view.card.stop(false)
        }
        IconButton {
            objectName: "liveStopDelete"
            symbol: "trash"
            label: view.card.text("Stop and delete")
            onClicked: view.card.stop(true)
        }
        IconButton {
            objectName: "liveHide"
            symbol: "chevron.up"
            label: view.card.text("Hide (keeps transcribing)")
            onClicked: view.card.hide()
        }
    }

    // The notices: nothing heard from the call yet, no microphone, saves refused.
    Repeater {
        model: [
            { name: "liveSilent", shown: view.card.callSilent, symbol: "speaker.slash",
              text: view.card.text("No sound from the call yet.") },
            { name: "liveMicrophone", shown: view.card.microphoneMissing, symbol: "mic.slash.fill",
              text: view.card.text("No microphone: your side isn't transcribed until one is connected.") },
            { name: "liveSaveProblem", shown: view.card.saveProblem !== "", symbol: "exclamationmark.triangle",
              text: view.card.saveProblem }
        ]
        delegate: RowLayout {
            required property var modelData
            objectName: modelData.name
            Layout.fillWidth: true
            visible: modelData.shown
            spacing: 6
            CorvanaSymbol {
                Layout.alignment: Qt.AlignTop
                name: modelData.symbol
                pointSize: 11
                color: view.warning
            }
            Text {
                objectName: modelData.name + "Text"
                Layout.fillWidth: true
                text: modelData.text
                // Read out as it is shown.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: CorvanaType.font("subheadline")
                color: view.secondary
                Component.onCompleted: font.weight = Font.Medium
            }
        }
    }

    ListView {
        id: list
        objectName: "liveLines"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 6
        model: view.card.lines
        boundsBehavior: Flickable.StopAtBounds
        onContentHeightChanged: view.keepEnd()
        onHeightChanged: view.keepEnd()
        onMovementEnded: view.pinned = list.atYEnd
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AlwaysOn }

        Text {
            objectName: "livePlaceholder"
            width: list.width
            visible: list.count === 0
            text: view.card.text("Listening… lines appear here as people speak.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: CorvanaType.font("subheadline")
            color: view.tertiary
            Component.onCompleted: font.weight = Font.Medium
        }

        delegate: Item {
            id: row
            required property string lineID
            required property string speaker
            required property string speakerText
            required property string text
            required property bool isFinal
            required property bool starred
            objectName: "liveLine"
            width: list.width - 8
            implicitHeight: rowLayout.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: row.speakerText + ": " + row.text

            RowLayout {
                id: rowLayout
                width: parent.width
                spacing: 8
                Text {
                    objectName: "liveLineSpeaker"
                    Layout.preferredWidth: 34
                    Layout.alignment: Qt.AlignTop
                    text: row.speakerText
                    textFormat: Text.PlainText
                    font: CorvanaType.font("caption")
                    color: row.speaker === "you" ? view.accent : view.secondary
                    Component.onCompleted: font.weight = Font.DemiBold
                }
                Text {
                    id: lineText
                    objectName: "liveLineText"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: row.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: CorvanaType.font("callout")
                    color: row.isFinal ? "white" : view.secondary
                    Component.onCompleted: font.weight = Font.Medium
                    MouseArea {
                        id: copyArea
                        objectName: "liveLineCopy"
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            const copied = view.card.copyLine(row.lineID)
                            if (copied !== "")
                                view.copiedID = copied
                        }
                    }
                    CorvanaToolTip {
                        text: view.card.text("Click to copy")
                        shown: copyArea.containsMouse
                    }
                }
                CorvanaSymbol {
                    objectName: "liveLineCopied"
                    Layout.alignment: Qt.AlignTop
                    visible: view.copiedID === row.lineID
                    name: "checkmark"
                    pointSize: 9
                    color: view.accent
                    Accessible.ignored: false
                    Accessible.name: view.card.text("Copied")
                    Component.onCompleted: font.weight = Font.Bold
                }
                MouseArea {
                    objectName: "liveLineStar"
                    Layout.alignment: Qt.AlignTop
                    visible: row.isFinal
                    implicitWidth: star.implicitWidth
                    implicitHeight: star.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: view.card.text(row.starred ? "Unstar" : "Star this moment")
                    onClicked: view.card.toggleStar(row.lineID)
                    CorvanaSymbol {
                        id: star
                        objectName: "liveLineStarSymbol"
                        name: row.starred ? "star.fill" : "star"
                        pointSize: 10
                        color: row.starred ? view.warning : view.tertiary
                        Component.onCompleted: font.weight = Font.DemiBold
                    }
                }
            }
        }

        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: 150
            easing.type: Easing.BezierSpline
            easing.bezierCurve: NotchLook.easeOut
            onFinished: view.keepEnd()
        }
    }

    Connections {
        target: view.card
        function onLinesChanged() {
            const next = view.card.lastLineID
            if (view.card.follows(view.followedID, next))
                view.followLast()
            view.followedID = next
        }
    }

    // Brings the last row's bottom edge to the bottom of the list, laid out with the change
    // first: before that the list's end is the old one.
    function followLast() {
        view.follows += 1
        view.pinned = true
        scroll.stop()
        const from = list.contentY
        list.forceLayout()
        list.positionViewAtEnd()
        const to = list.contentY
        list.contentY = from
        scroll.from = from
        scroll.to = to
        scroll.start()
    }

    // The end again, at once, once a grown row has its new height (after the layout that
    // gave it, which may refine the list's height again).
    function keepEnd() {
        if (view.pinned && !scroll.running && !list.moving)
            Qt.callLater(view.placeAtEnd)
    }
    function placeAtEnd() {
        if (view.pinned && !scroll.running && !list.moving)
            list.positionViewAtEnd()
    }
}
