import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The button that shows and records one global shortcut. Its text, its recording state
// and what a click and the keys do come from the window's recorder model.
T.AbstractButton {
    id: control
    required property QtObject recorder
    // The target's raw value: "toggle", "palette" or a jar.
    required property string target
    property bool compact: false

    readonly property bool recording: recorder.recordingTarget === target
    readonly property bool dark: Corvana.dark

    // Read so that the label follows "hotKeys" and the recording state.
    text: {
        const revision = recorder.revision
        const recordingTarget = recorder.recordingTarget
        return recorder.label(target, compact)
    }
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    implicitWidth: Math.max(compact ? 58 : 110, label.implicitWidth + (compact ? 12 : 20))
    implicitHeight: label.implicitHeight + (compact ? 6 : 10)
    Accessible.role: Accessible.Button
    Accessible.name: text
    CorvanaToolTip { text: CorvanaKit.localized("Click and press a shortcut. Esc cancels, Delete clears."); shown: parent.hovered; delay: 800 }

    onClicked: recorder.toggle(target)
    onVisibleChanged: if (!visible) recorder.recorderHidden(target)
    Component.onDestruction: recorder.recorderHidden(target)

    background: Rectangle {
        radius: 6
        color: control.recording ? Qt.rgba(Corvana.colors.accent.r, Corvana.colors.accent.g,
                                           Corvana.colors.accent.b, 0.18)
                                 : SoftGlass.fill(control.hovered ? "hover" : "rest", control.dark,
                                                  Corvana.increasedContrast)
        border.width: control.recording ? 1 : 0
        border.color: Corvana.colors.accent
    }
    contentItem: CorvanaText {
        id: label
        objectName: "recorderLabel"
        style: control.compact ? "caption" : "callout"
        font.weight: Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: control.text
    }
}
