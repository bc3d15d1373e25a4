import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Activities

// The followed app's icon on the artwork; with other players, the first of them peeks
// out behind it and a click opens the source list.
Item {
    id: badge
    property var badge: ({})
    // The id and the property share a name: the model's map is badge.badge.
    readonly property bool clickable: badge.badge.clickable === true
    signal clicked()

    width: 20; height: 20
    scale: clickable && hover.hovered ? 1.08 : 1
    Behavior on scale { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: badge.badge.accessibleLabel !== undefined ? badge.badge.accessibleLabel : ""
    Accessible.description: badge.badge.accessibleHint !== undefined ? badge.badge.accessibleHint : ""
    Accessible.onPressAction: if (clickable) badge.clicked()

    component Tile: Item {
        property var image
        property bool hasImage: false
        property real fallbackOpacity: 0.32
        width: 20; height: 20
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -1
            radius: 4
            color: Qt.rgba(0, 0, 0, 0.6)
            opacity: 0.35
        }
        ArtworkImage { id: art; anchors.fill: parent; visible: parent.hasImage }
        Binding { target: art; property: "image"; value: art.parent.image; when: art.parent.hasImage }
        CorvanaSymbol {
            anchors.centerIn: parent
            visible: !parent.hasImage
            name: "app.fill"
            pointSize: 16
            color: Qt.rgba(1, 1, 1, parent.fallbackOpacity)
        }
    }

    Tile {
        objectName: "badgeOther"
        visible: badge.badge.hasOther === true
        x: -8
        opacity: 0.75
        image: badge.badge.otherIcon
        hasImage: badge.badge.otherHasIcon === true
        fallbackOpacity: badge.badge.fallbackOpacity !== undefined ? badge.badge.fallbackOpacity : 0.32
    }
    Tile {
        objectName: "badgeFollowed"
        image: badge.badge.icon
        hasImage: badge.badge.hasIcon === true
        fallbackOpacity: badge.badge.fallbackOpacity !== undefined ? badge.badge.fallbackOpacity : 0.32
    }

    HoverHandler { id: hover }
    TapHandler { enabled: badge.clickable; onTapped: badge.clicked() }
    CorvanaToolTip { text: badge.badge.tooltip !== undefined ? badge.badge.tooltip : ""; shown: hover.hovered; delay: 0 }
}
