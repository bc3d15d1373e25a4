import QtQuick
import Corvana.UI

// A rule's small icon: its app's icon when the app is installed, else a globe for a
// website and a dashed app for an app that cannot be found.
Item {
    id: icon
    property string kind: "app"
    // An "image://appicon/…" source; empty draws the symbol.
    property string source: ""
    readonly property bool showsImage: image.status === Image.Ready

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        source: icon.source
        sourceSize: Qt.size(40, 40)
        fillMode: Image.PreserveAspectFit
        visible: icon.showsImage
    }
    CorvanaSymbol {
        objectName: "ruleIconSymbol"
        anchors.centerIn: parent
        visible: !icon.showsImage
        name: icon.kind === "website" ? "globe" : "app.dashed"
        pointSize: 14
        color: Corvana.colors.textSecondary
    }
}
