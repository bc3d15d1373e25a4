import QtQuick
import Corvana.UI

// A button of the welcome window. The theme's styler, when set, is made over it with
// {button, primary}; without one it is the kit's plain button.
CorvanaButton {
    id: button
    property bool primary: false
    readonly property var theme: CorvanaOnboarding.theme

    kind: "quiet"

    Loader {
        objectName: "buttonStyler"
        anchors.fill: parent
        active: button.theme.styleButton !== null
        sourceComponent: button.theme.styleButton
        onLoaded: {
            item.button = button
            item.primary = Qt.binding(() => button.primary)
        }
    }
}
