import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The button that shows and records one global shortcut, and under it, in red, why the
// desktop refused the chord. Its text, its recording state and what a click and the keys
// do come from the window's recorder model.
Column {
    id: root
    required property QtObject recorder
    // The target's raw value: "toggle", "palette" or a jar.
    required property string target
    property bool compact: false

    readonly property bool recording: recorder.recordingTarget === target
    readonly property bool dark: Corvana.dark
    // Read so that the texts follow "hotKeys", the refusals and the recording state.
    readonly property string text: {
        const revision = recorder.revision
        const recordingTarget = recorder.recordingTarget
        return recorder.label(target, compact)
    }
    readonly property string problem: {
        const revision = recorder.revision
        const recordingTarget = recorder.recordingTarget
        return recorder.problem(target)
    }

    spacing: 2
    onVisibleChanged: if (!visible) recorder.recorderHidden(target)
    Component.onDestruction: recorder.recorderHidden(target)

    T.AbstractButton {
        id: control
        objectName: "recorderButton"
        // Whole pixels, as a layout would place the button itself.
        width: Math.ceil(implicitWidth)
        height: Math.ceil(implicitHeight)
        text: root.text
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        implicitWidth: Math.max(root.compact ? 58 : 110, label.implicitWidth + (root.compact ? 12 : 20))
        implicitHeight: label.implicitHeight + (root.compact ? 6 : 10)
        Accessible.role: Accessible.Button
        Accessible.name: text
        CorvanaToolTip { text: CorvanaKit.localized("Click and press a shortcut. Esc cancels, Delete clears."); shown: control.hovered; delay: 800 }

        onClicked: root.recorder.toggle(root.target)

        background: Rectangle {
            radius: 6
            color: root.recording ? Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g,
                                            Corvana.colors.accent.b, 0.18)
                                  : SoftGlass.fill(control.hovered ? "hover" : "rest", root.dark,
                                                   Corvana.increasedContrast)
            border.width: root.recording ? 1 : 0
            border.color: Corvana.colors.accent
        }
        contentItem: CorvanaText {
            id: label
            objectName: "recorderLabel"
            style: root.compact ? "caption" : "callout"
            weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: control.text
        }
    }

    CorvanaText {
        objectName: "recorderProblem"
        visible: root.problem !== ""
        style: "footnote"
        color: "red"
        text: root.problem
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
