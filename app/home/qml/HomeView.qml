import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App
import Orbly.Home

// The home tab: the now-playing card on the left taking all the width it can, a thin
// rule, and a 132-point column with the clock above the battery on the right.
Item {
    id: home
    objectName: "homeView"

    property QtObject viewModel: null
    // The now-playing card's model; without one the slot stays empty.
    property QtObject cardModel: null
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property real columnWidth: 132
    readonly property real spacing: 14

    StaggerIn {
        index: 1
        x: 0
        width: Math.max(0, home.width - home.columnWidth - 2 * home.spacing - 1)
        height: home.height

        // The now-playing card, filling the slot and aligned to its leading edge.
        Item {
            id: cardSlot
            objectName: "cardSlot"
            anchors.fill: parent

            Loader {
                anchors.fill: parent
                active: home.cardModel !== null
                sourceComponent: Component {
                    NowPlayingCard { anchors.fill: parent; model: home.cardModel }
                }
            }
        }
    }

    Rectangle {
        objectName: "homeRule"
        x: home.width - home.columnWidth - home.spacing - 1
        y: 8
        width: 1
        height: Math.max(0, home.height - 16)
        color: Qt.rgba(1, 1, 1, home.highContrast ? 0.30 : 0.09)
        Accessible.ignored: true
    }

    StaggerIn {
        index: 2
        x: home.width - home.columnWidth
        width: home.columnWidth
        height: home.height

        Column {
            objectName: "homeRightColumn"
            width: home.columnWidth
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            ClockView {
                anchors.right: parent.right
                width: parent.width
            }
            BatteryView {
                anchors.right: parent.right
                viewModel: home.viewModel
            }
        }
    }
}
