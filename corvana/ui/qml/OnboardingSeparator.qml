import QtQuick
import Corvana.UI

// A full-width hairline between the welcome window's rows and above its footer.
Rectangle {
    id: root
    readonly property var theme: CorvanaOnboarding.theme
    implicitHeight: theme.hairline
    height: theme.hairline
    color: (Corvana.colors.revision, theme.separator, theme.color("separator", root))
    Accessible.ignored: true
}
