import QtQuick
import Corvana.UI

// The agent overlay's content: the approval card, a peek row or the working chip, as the
// view model says. The panel is sized from fittingWidth × fittingHeight.
Item {
    id: root
    property QtObject model
    readonly property bool environmentContrast: Corvana.increasedContrast
    readonly property real fittingWidth: loader.item ? loader.item.implicitWidth : 0
    readonly property real fittingHeight: loader.item ? loader.item.implicitHeight : 0
    // The rounded shape under the content, all there is to see of the panel.
    readonly property Item surface: loader.item ? loader.item.surface : null

    Accessible.name: qsTr("Coding Agents")
    Corvana.dark: true

    // Window opacity needs a compositing manager; the content's does not.
    Item {
        id: content
        objectName: "agentOverlayContent"
        anchors.fill: parent
        opacity: 1

        Loader {
            id: loader
            sourceComponent: root.model.kind === "approval" ? card
                           : root.model.kind === "peek" ? peekRow
                           : root.model.kind === "working" ? chip : null
        }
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
        function onFadeIn() {
            fade.stop()
            content.opacity = 0
            fade.start()
        }
    }

    Component {
        id: card
        AgentCardBackground {
            model: root.model
            environmentContrast: root.environmentContrast
            implicitWidth: root.model.contentWidth
            implicitHeight: approval.implicitHeight
            ApprovalCard {
                id: approval
                width: parent.width
                model: root.model
                environmentContrast: root.environmentContrast
            }
        }
    }

    Component {
        id: peekRow
        AgentCardBackground {
            model: root.model
            environmentContrast: root.environmentContrast
            implicitWidth: root.model.contentWidth
            implicitHeight: row.implicitHeight
            PeekRow {
                id: row
                width: parent.width
                model: root.model
            }
        }
    }

    Component {
        id: chip
        WorkingChip {
            model: root.model
            environmentContrast: root.environmentContrast
        }
    }
}
