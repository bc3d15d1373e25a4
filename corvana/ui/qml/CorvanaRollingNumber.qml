import QtQuick
import Corvana.UI

// A number with tabular digits that animates its changes.
Text {
    id: root
    property real value: 0
    // Turns the value into its text.
    property var format: v => String(v)
    readonly property var animation: CorvanaKit.motion("gentle")

    text: format(value)
    textFormat: Text.PlainText
    font: CorvanaType.font("body", 1, true)
    color: Corvana.colors.text

    // The numeric-text transition: the new digits slide in while fading.
    onValueChanged: roll.restart()
    ParallelAnimation {
        id: roll
        NumberAnimation { target: root; property: "opacity"; from: 0.3; to: 1
            duration: root.animation.duration; easing: root.animation.easing }
        NumberAnimation { target: shift; property: "y"; from: 4; to: 0
            duration: root.animation.duration; easing: root.animation.easing }
    }
    transform: Translate { id: shift }
}
