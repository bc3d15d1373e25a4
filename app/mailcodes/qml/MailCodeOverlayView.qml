import QtQuick
import Corvana.UI

// The mail-code panel's content: the pairing question, the full card or the chip, as the
// model says. The keys work only while the panel holds the keyboard.
Item {
    id: root
    property QtObject model
    // What the view draws, all there is to see of the panel.
    readonly property Item surface: loader.item ? loader.item.surface : null
    readonly property string shown: root.model.askingToPair ? "pairing"
                                  : !root.model.hasCard ? ""
                                  : root.model.presentation === "card" ? "card"
                                  : root.model.presentation === "chip" ? "chip" : ""

    Accessible.name: root.model.title
    Corvana.dark: true
    focus: true

    // Window opacity needs a compositing manager; the content's does not.
    Item {
        id: content
        objectName: "mailCodeContent"
        anchors.fill: parent

        Loader {
            id: loader
            anchors.fill: parent
            sourceComponent: root.shown === "pairing" ? pairing
                           : root.shown === "card" ? card
                           : root.shown === "chip" ? chip : null
        }

        HoverHandler {
            onHoveredChanged: root.model.hover(hovered)
        }
    }

    Keys.onReturnPressed: root.defaultAction()
    Keys.onEnterPressed: root.defaultAction()
    Keys.onEscapePressed: {
        if (root.shown === "pairing")
            root.model.allow(false)
        else if (root.shown === "card")
            root.model.dismiss(root.model.cardId)
    }
    Keys.onLeftPressed: (event) => { if (root.shown === "card") { root.model.page(-1); event.accepted = true } }
    Keys.onRightPressed: (event) => { if (root.shown === "card") { root.model.page(1); event.accepted = true } }

    function defaultAction() {
        if (root.shown === "pairing")
            root.model.allow(true)
        else if (root.shown === "card" && root.model.isCode)
            root.model.copy(root.model.cardId, false)
        else if (root.shown === "card")
            root.model.open(root.model.cardId)
    }

    NumberAnimation {
        id: fade
        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: root.model.fadeDuration(Corvana.reduceMotion)
        easing.type: Easing.OutCubic
    }

    Connections {
        target: root.model
        function onFadeInRequested() {
            fade.stop()
            content.opacity = 0
            fade.start()
        }
    }

    Component {
        id: pairing
        MailCodePairingCard { model: root.model }
    }
    Component {
        id: card
        MailCodeCardView { model: root.model }
    }
    Component {
        id: chip
        MailCodeChip { model: root.model }
    }
}
