import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The Shelf tab: during the tour's drop step the drop card takes the empty shelf's place,
// otherwise the shelf. The choice is the tour's (`panelModels.coach`); without a tour the
// shelf shows.
Item {
    id: root
    objectName: "shelfOrCoach"

    property QtObject viewModel: null
    property QtObject overlay: null
    property QtObject cardModel: null
    property QtObject panelModels: null
    property url shelfView: "qrc:/Orbly/App/shelf/qml/ShelfView.qml"

    readonly property QtObject coach: panelModels && panelModels.coach ? panelModels.coach : null
    readonly property bool showsCard: coach !== null && coach.showsDropCard

    Loader {
        id: shelf
        objectName: "shelfContent"
        anchors.fill: parent
        active: !root.showsCard
        source: root.shelfView
        // The shelf view gets those of the panel's models it declares.
        onLoaded: {
            for (const name of ["viewModel", "overlay", "cardModel", "panelModels"]) {
                if (item.hasOwnProperty(name))
                    item[name] = Qt.binding(() => root[name])
            }
        }
    }

    CoachDropCard {
        anchors.fill: parent
        hint: root.coach ? root.coach.hint : ""
        opacity: root.showsCard ? 1 : 0
        visible: opacity > 0
        enabled: root.showsCard
        Behavior on opacity {
            enabled: !NotchLook.hasSnapshotDate
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        onSkip: if (root.coach) root.coach.skip()
    }
}
