import QtQuick
import Corvana.UI
import Orbly.Activities

// The square artwork thumbnail with 5-point corners, or the note symbol on a faint fill.
Rectangle {
    id: art
    property real size: 18
    property var image
    property bool hasImage: false

    width: size
    height: size
    radius: 5
    clip: true
    color: hasImage ? "transparent" : Qt.rgba(1, 1, 1, 0.12)
    Accessible.ignored: true

    ArtworkImage {
        objectName: "earArtworkImage"
        visible: art.hasImage
        anchors.fill: parent
        radius: 5
        Binding on image { when: art.hasImage; value: art.image }
    }
    CorvanaSymbol {
        objectName: "earArtworkPlaceholder"
        visible: !art.hasImage
        anchors.centerIn: parent
        name: "music.note"
        pointSize: 10
        font.weight: Font.DemiBold
        color: "white"
    }
}
