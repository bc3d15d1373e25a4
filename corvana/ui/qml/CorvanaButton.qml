import QtQuick
import QtQuick.Templates as T
import Corvana.UI

// The kit's flat button: "prominent" (accent fill, white label) or "quiet" (grey fill).
// Tab reaches it and draws a ring while the keyboard holds it; Space and Return press it,
// as in every desktop dialog (Return then goes to the focused button, not the default).
T.AbstractButton {
    id: control
    property string kind: "prominent"

    readonly property bool dark: Corvana.dark
    readonly property bool increasedContrast: Corvana.increasedContrast
    readonly property bool reduceMotion: Corvana.reduceMotion
    readonly property color accentDark: Corvana.accentDark
    // Hover changes are always stored; the enabled state applies where it is read.
    readonly property bool hovering: hover.hovered
    readonly property bool activeHover: hovering && enabled
    readonly property var pressAnimation: CorvanaKit.motion("quick")
    readonly property var shadowLayers: CorvanaKit.shadow(dark, kind === "prominent" && enabled)

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 14
    scale: pressed && !reduceMotion ? 0.97 : 1
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    Behavior on scale {
        enabled: !control.reduceMotion
        NumberAnimation { duration: control.pressAnimation.duration; easing: control.pressAnimation.easing }
    }

    HoverHandler { id: hover; enabled: true }

    // Return belongs to the focused button before the window's shortcuts see it.
    Keys.onShortcutOverride: (event) => {
        event.accepted = control.activeFocus && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
    }
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    // Above whatever a styler draws over the button.
    Rectangle {
        objectName: "focusRing"
        z: 10
        anchors.fill: parent
        anchors.margins: -3
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: Corvana.colors.accent
        visible: control.visualFocus
    }

    contentItem: Text {
        id: label
        objectName: "buttonLabel"
        text: control.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: CorvanaType.systemFont(13, "medium")
        color: control.kind === "prominent" ? "white" : Corvana.colors.text
    }

    background: Item {
        SoftShadowOnly {
            objectName: "buttonFill"
            radius: 9
            cutout: false
            fillColor: control.kind === "prominent" ? control.accentDark
                       : CorvanaKit.quietFill(control.dark, control.activeHover)
            shadow: ({ visible: true,
                       contact: { opacity: control.shadowLayers.contact.opacity, radius: 2, y: 1 },
                       ambient: { opacity: control.shadowLayers.ambient.opacity, radius: 32, y: 12 } })
        }
        Rectangle {
            objectName: "buttonHighlight"
            anchors.fill: parent
            radius: 9
            visible: control.kind === "prominent"
            color: Qt.rgba(1, 1, 1, control.activeHover && !control.increasedContrast ? 0.1 : 0)
        }
        CorvanaStroke {
            objectName: "buttonBorder"
            anchors.fill: parent
            visible: control.kind === "quiet" || control.increasedContrast
            cornerRadius: 9
            lineWidth: control.increasedContrast ? 1 : CorvanaKit.hairlineWidth()
            color: CorvanaKit.hairline(control.dark, control.increasedContrast)
        }
    }
}
