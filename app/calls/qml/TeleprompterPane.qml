import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Calls
import Orbly.App

// The teleprompter in the call-notes panel: the moving script with its reading marker and
// the bar of controls, or the script editor while editing or without a script. Everything
// it decides is in TeleprompterPaneModel; the text moves through its C++ view.
Item {
    id: root
    // The panel's CallNotesUIModel.
    property QtObject ui
    readonly property QtObject prompter: pane.prompter
    readonly property color secondaryText: Qt.rgba(161 / 255, 161 / 255, 170 / 255, 1)
    property string draft: ""

    TeleprompterPaneModel {
        id: pane
        objectName: "teleprompterPaneModel"
        ui: root.ui
    }

    Loader {
        objectName: "prompterLoader"
        anchors.fill: parent
        active: root.prompter && !pane.showsEditor
        visible: active
        sourceComponent: prompterView
    }
    Loader {
        objectName: "scriptEditorLoader"
        anchors.fill: parent
        active: root.prompter && pane.showsEditor
        visible: active
        sourceComponent: scriptEditor
    }

    Component {
        id: prompterView
        Column {
            Item {
                width: parent.width
                height: parent.height - bar.height
                TeleprompterTextView {
                    objectName: "teleprompterText"
                    anchors.fill: parent
                    controller: root.prompter
                    focus: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: pane.text("Teleprompter")
                    Accessible.description: root.prompter ? root.prompter.text : ""
                    Component.onCompleted: Qt.callLater(forceActiveFocus)
                }
                // The reading marker.
                Rectangle {
                    objectName: "readingMarker"
                    x: 4
                    y: 56 - 0.1 * root.prompter.fontSize
                    width: 3
                    height: root.prompter.fontSize
                    color: NotchLook.accent
                    Accessible.ignored: true
                }
            }
            Item {
                id: bar
                objectName: "prompterBar"
                width: parent.width
                height: 36
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 6
                    SoftIconButton {
                        objectName: "playButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: pane.playSymbol
                        diameter: 26
                        showsRestingFill: true
                        text: pane.playLabel
                        toolTip: pane.playHelp
                        onClicked: pane.perform("togglePlay")
                    }
                    SoftIconButton {
                        objectName: "slowerButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "minus"
                        diameter: 22
                        text: pane.text("Slower (↓)")
                        toolTip: text
                        onClicked: pane.perform("slower")
                    }
                    Text {
                        objectName: "speedText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(52, implicitWidth)
                        horizontalAlignment: Text.AlignHCenter
                        text: pane.speed
                        color: root.secondaryText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.family: "Roboto"
                    }
                    SoftIconButton {
                        objectName: "fasterButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "plus"
                        diameter: 22
                        text: pane.text("Faster (↑)")
                        toolTip: text
                        onClicked: pane.perform("faster")
                    }
                    Item {
                        height: 1
                        width: Math.max(4, bar.width - 20 - 6 * 8 - 26 * 4 - 22 * 2 - 52 - timesText.width)
                    }
                    Text {
                        id: timesText
                        objectName: "timesText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.times
                        color: root.secondaryText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.family: "Roboto"
                        CorvanaToolTip { text: pane.text("Elapsed / remaining at this speed"); shown: timesHover.hovered }
                        HoverHandler { id: timesHover }
                    }
                    SoftIconButton {
                        objectName: "voiceToggle"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: pane.voiceSymbol
                        diameter: 26
                        checkable: true
                        checked: root.prompter.voicePaced
                        showsRestingFill: checked
                        text: pane.text("Follow my voice")
                        toolTip: pane.voiceHelp
                        onClicked: root.prompter.voicePaced = !root.prompter.voicePaced
                    }
                    SoftIconButton {
                        objectName: "mirrorToggle"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "arrow.left.and.right.righttriangle.left.righttriangle.right"
                        diameter: 26
                        checkable: true
                        checked: root.prompter.mirrored
                        showsRestingFill: checked
                        text: pane.text("Mirror text")
                        toolTip: text
                        onClicked: root.prompter.mirrored = !root.prompter.mirrored
                    }
                    SoftIconButton {
                        objectName: "editScriptButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "pencil"
                        diameter: 26
                        text: pane.text("Edit script")
                        toolTip: text
                        onClicked: root.draft = pane.editScript()
                    }
                }
                // The status pill floats above the bar.
                Rectangle {
                    objectName: "statusPill"
                    visible: pane.showsStatus
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -22
                    width: statusText.implicitWidth + 16
                    height: statusText.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, 0.07)
                    Text {
                        id: statusText
                        objectName: "statusText"
                        anchors.centerIn: parent
                        text: pane.status
                        textFormat: Text.PlainText
                        color: root.secondaryText
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    Component {
        id: scriptEditor
        Column {
            Component.onCompleted: root.draft = root.prompter.text
            Item {
                width: parent.width
                height: parent.height - footer.height
                Flickable {
                    id: flick
                    anchors.fill: parent
                    anchors.margins: 8
                    contentHeight: edit.height
                    clip: true
                    TextEdit {
                        id: edit
                        objectName: "scriptEdit"
                        width: flick.width
                        // The whole pane is the editor: a click below the last line
                        // lands in it too.
                        height: Math.max(implicitHeight, flick.height)
                        selectByMouse: true
                        text: root.draft
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        color: "white"
                        selectionColor: NotchLook.accent
                        font.pixelSize: 13
                        focus: true
                        Accessible.name: pane.text("Teleprompter script")
                        onTextChanged: if (root.draft !== text) root.draft = text
                        Keys.onPressed: function (event) {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && (event.modifiers & Qt.ControlModifier)) {
                                event.accepted = true;
                                if (done.enabled)
                                    done.clicked();
                            }
                        }
                    }
                }
                Text {
                    objectName: "scriptPlaceholder"
                    visible: root.draft === ""
                    x: 13
                    y: 8
                    width: parent.width - 26
                    wrapMode: Text.WordWrap
                    text: pane.text("Paste or type what you want to say. It scrolls just under the camera.")
                    color: Qt.rgba(1, 1, 1, 0.3)
                    font.pixelSize: 13
                }
            }
            Row {
                id: footer
                width: parent.width
                height: 36
                leftPadding: 10
                rightPadding: 10
                spacing: 8
                SoftCapsuleButton {
                    id: useNote
                    objectName: "useCallNoteButton"
                    anchors.verticalCenter: parent.verticalCenter
                    prominence: "secondary"
                    size: "small"
                    text: pane.text("Use call note")
                    onClicked: root.draft = pane.useCallNote()
                }
                Item {
                    height: 1
                    width: Math.max(0, footer.width - 20 - 8 * 3 - useNote.width - estimateText.width - done.width)
                }
                Text {
                    id: estimateText
                    objectName: "estimateText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.estimate(root.draft)
                    color: root.secondaryText
                    font.pixelSize: 11
                    font.family: "Roboto"
                }
                SoftCapsuleButton {
                    id: done
                    objectName: "doneButton"
                    anchors.verticalCenter: parent.verticalCenter
                    prominence: "accent"
                    size: "small"
                    text: pane.text("Done")
                    enabled: pane.canSave(root.draft)
                    onClicked: pane.save(root.draft)
                }
            }
        }
    }
}
