import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.App

// The focus cycle's settings: the "Focus" section with the lengths and the cycle, and the
// "Meetings" section with the meeting-ear switch. Every value comes from and goes straight
// to its model (FocusSettingsModel).
Column {
    id: root
    objectName: "focusSettingsSection"
    required property QtObject model

    width: parent ? parent.width : implicitWidth
    spacing: 18

    SettingsSection {
        objectName: "focusSection"
        title: CorvanaKit.localized("Focus")
        footer: CorvanaKit.localized("Changes apply from the next phase.")

        // One stepper per row of the model; the rows stay, their values follow.
        Repeater {
            model: root.model ? root.model.steppers.length : 0
            SettingsStepper {
                required property int index
                readonly property var step: root.model ? root.model.steppers[index] : ({})
                objectName: "stepper_" + step.id
                Layout.fillWidth: true
                text: step.title
                valueText: step.valueText
                canIncrement: step.canIncrement
                canDecrement: step.canDecrement
                onIncremented: root.model.increment(step.id)
                onDecremented: root.model.decrement(step.id)
            }
        }
    }

    SettingsSection {
        objectName: "meetingsSection"
        title: CorvanaKit.localized("Meetings")

        SettingsToggle {
            objectName: "meetingUntilEndToggle"
            Layout.fillWidth: true
            text: CorvanaKit.localized("Keep the meeting in the ears until it ends")
            checked: root.model ? root.model.meetingUntilEnd : false
            onFlipped: on => root.model.meetingUntilEnd = on
        }
    }
}
