import QtQuick
import Corvana.UI

// The extras overlay's content: the card the overlay shows, in the common frame (black
// rounded rectangle, faint border inside its edge). The panel is sized from fittingWidth ×
// fittingHeight and, without a compositing manager, cut to `surface`.
Item {
    id: root
    property QtObject overlay
    // The showing's card model; null while hidden.
    property QtObject card: null
    property bool reduceMotion: Corvana.reduceMotion
    property bool environmentContrast: Corvana.increasedContrast
    readonly property real fittingWidth: frame.implicitWidth
    readonly property real fittingHeight: frame.implicitHeight
    readonly property Item surface: fill

    Accessible.name: root.card ? root.card.title : ""
    Corvana.dark: true

    // Window opacity needs a compositing manager; the content's does not.
    Item {
        id: content
        objectName: "extrasOverlayContent"
        anchors.fill: parent
        opacity: 1

        Item {
            id: frame
            objectName: "extrasCardFrame"
            implicitWidth: root.card ? root.card.contentWidth + 2 * root.card.padding : 0
            implicitHeight: root.card ? (loader.item ? loader.item.implicitHeight : 0) + 2 * root.card.padding : 0
            width: implicitWidth
            height: implicitHeight

            Rectangle {
                id: fill
                objectName: "extrasCardFill"
                anchors.fill: parent
                radius: 16
                color: "black"
            }
            Item {
                id: inside
                objectName: "extrasCardContent"
                x: root.card ? root.card.padding : 0
                y: x
                width: root.card ? root.card.contentWidth : 0
                height: loader.item ? loader.item.implicitHeight : 0

                HoverHandler {
                    id: hover
                    onHoveredChanged: if (root.overlay) root.overlay.setHovering(hovered)
                }
                Loader {
                    id: loader
                    width: parent.width
                    sourceComponent: !root.card ? null
                                     : root.card.kind === "color" ? colorCard
                                     : root.card.kind === "stats" ? statsCard
                                     : root.card.kind === "translation" ? translationCard : null
                }
            }
            // Qt strokes the border inside the edge.
            Rectangle {
                objectName: "extrasCardBorder"
                anchors.fill: parent
                radius: 16
                color: "transparent"
                border.width: 0.75
                border.color: Qt.rgba(1, 1, 1, root.card ? root.card.borderOpacity(root.environmentContrast) : 0)
            }
        }
    }

    Component {
        id: colorCard
        ColorCardView {
            model: root.card
            onClose: root.overlay.hide()
        }
    }

    Component {
        id: statsCard
        StatsCardView {
            model: root.card
            onClose: root.overlay.hide()
        }
    }
    Component {
        id: translationCard
        TranslationCardView {
            model: root.card
            onClose: root.overlay.hide()
        }
    }

    NumberAnimation {
        id: fade
        target: content
        property: "opacity"
        easing.type: Easing.OutCubic
    }

    Connections {
        target: root.overlay
        function onFadeIn(seconds) {
            fade.stop()
            fade.from = 0
            fade.to = 1
            fade.duration = Math.round(seconds * 1000)
            content.opacity = 0
            fade.start()
        }
        function onFadeOut(seconds) {
            fade.stop()
            fade.from = content.opacity
            fade.to = 0
            fade.duration = Math.round(seconds * 1000)
            fade.start()
        }
    }
}
