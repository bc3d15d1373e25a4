import QtQuick
import Corvana.UI
import Orbly.Shell

// The transcript card: one content by the card's kind, in a dark rounded card. Its host
// sizes it; the panel's window is cut to `surface` without a compositing manager.
Item {
    id: root
    property QtObject card
    readonly property bool contrast: NotchLook.increaseContrast
    readonly property Item surface: fill

    Accessible.name: card.text("Call transcript")
    Corvana.dark: true

    // Window opacity needs a compositing manager; the content's does not.
    Item {
        id: content
        objectName: "transcriptCardContent"
        anchors.fill: parent

        Rectangle {
            id: fill
            objectName: "transcriptCardFill"
            anchors.fill: parent
            radius: 16
            color: Qt.rgba(0.06, 0.06, 0.06, 1)
            clip: true

            Loader {
                id: loader
                objectName: "transcriptCardLoader"
                anchors.fill: parent
                anchors.margins: 14
                sourceComponent: root.card.kind === "offer" ? offer
                               : root.card.kind === "confirm" ? (root.card.showsExplainer ? explainer : sheet)
                               : root.card.kind === "live" ? live
                               : root.card.kind === "message" ? message : null
            }
        }
        // Stroked inside its edge, as Qt draws borders.
        Rectangle {
            objectName: "transcriptCardBorder"
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, root.card.borderOpacity(root.contrast))
        }
    }

    NumberAnimation {
        id: fade
        target: content
        property: "opacity"
        from: 0
        to: 1
        duration: root.card.fadeDuration(Corvana.reduceMotion)
        easing.type: Easing.BezierSpline
        easing.bezierCurve: NotchLook.easeOut
    }

    Connections {
        target: root.card
        function onFadeIn() {
            fade.stop()
            content.opacity = 0
            fade.start()
        }
    }

    Component {
        id: offer
        CallTranscriptOfferView { card: root.card; contrast: root.contrast }
    }
    Component {
        id: explainer
        CallTranscriptExplainerView { card: root.card; contrast: root.contrast }
    }
    Component {
        id: sheet
        CallTranscriptConsentSheet { card: root.card; contrast: root.contrast }
    }
    Component {
        id: live
        CallTranscriptLiveView { card: root.card; contrast: root.contrast }
    }
    Component {
        id: message
        CallTranscriptMessageView { card: root.card; contrast: root.contrast }
    }
}
