import QtQuick
import Orbly.Shell

// One number of the notch's shape that follows its target with the notch's morph: a
// spring, or a short ease-out when motion is reduced.
Item {
    id: morph

    property real target: 0
    property bool reduceMotion: false
    readonly property real value: reduceMotion ? eased : sprung

    property real sprung: target
    property real eased: target

    visible: false

    Behavior on sprung {
        enabled: !morph.reduceMotion
        SpringAnimation {
            spring: NotchLook.morph.spring
            damping: NotchLook.morph.damping
            mass: NotchLook.morph.mass
            epsilon: 0.01
        }
    }
    Behavior on eased {
        enabled: morph.reduceMotion
        NumberAnimation {
            duration: NotchLook.morphReduced.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: NotchLook.easeOut
        }
    }
}
