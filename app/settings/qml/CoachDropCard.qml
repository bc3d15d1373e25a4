import QtQuick
import QtQuick.Shapes
import Corvana.UI
import Orbly.Shell

// The tour's card in place of the empty shelf: a tray over the hint on a faint, dashed,
// rounded card, with a small round button in the top right corner that skips the tour.
Item {
    id: root
    objectName: "coachDropCard"

    property string hint: ""
    signal skip()

    // The system's Increase Contrast flag, and the view's own contrast.
    readonly property bool highContrast: NotchLook.increaseContrast
    readonly property bool contrast: Corvana.increasedContrast
    readonly property real cornerRadius: 14

    Accessible.role: Accessible.Grouping
    Accessible.name: hint

    Rectangle {
        objectName: "coachDropFill"
        anchors.fill: parent
        radius: root.cornerRadius
        color: Qt.rgba(1, 1, 1, root.highContrast ? 0.1 : 0.045)
    }

    Shape {
        id: outline
        objectName: "coachDropOutline"
        anchors.fill: parent
        readonly property real inset: 0.5
        readonly property real r: root.cornerRadius - inset
        readonly property real far: width - inset
        readonly property real low: height - inset
        ShapePath {
            objectName: "coachDropDashes"
            strokeWidth: 1
            strokeColor: Qt.rgba(1, 1, 1, root.contrast ? 0.4 : 0.16)
            strokeStyle: ShapePath.DashLine
            // In line widths: 4 on, 4 off.
            dashPattern: [4, 4]
            fillColor: "transparent"
            startX: outline.inset + outline.r
            startY: outline.inset
            PathLine { x: outline.far - outline.r; y: outline.inset }
            PathArc { x: outline.far; y: outline.inset + outline.r; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: outline.far; y: outline.low - outline.r }
            PathArc { x: outline.far - outline.r; y: outline.low; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: outline.inset + outline.r; y: outline.low }
            PathArc { x: outline.inset; y: outline.low - outline.r; radiusX: outline.r; radiusY: outline.r }
            PathLine { x: outline.inset; y: outline.inset + outline.r }
            PathArc { x: outline.inset + outline.r; y: outline.inset; radiusX: outline.r; radiusY: outline.r }
        }
    }

    Column {
        objectName: "coachDropStack"
        x: 24
        width: Math.max(0, root.width - 48)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        CorvanaSymbol {
            objectName: "coachDropSymbol"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "tray.and.arrow.down"
            pointSize: 22
            color: NotchLook.accent
            Component.onCompleted: font.weight = Font.Light
        }
        CorvanaText {
            objectName: "coachDropHint"
            width: parent.width
            style: "body"
            weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: "white"
            text: root.hint
            Accessible.ignored: true
        }
    }

    Item {
        id: skipButton
        objectName: "coachSkipButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: 18
        height: 18
        Accessible.role: Accessible.Button
        Accessible.name: CorvanaKit.localized("Skip Tour")
        Accessible.onPressAction: root.skip()

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        CorvanaSymbol {
            anchors.centerIn: parent
            name: "xmark"
            pointSize: 9
            font.weight: Font.Bold
            color: Qt.rgba(1, 1, 1, root.highContrast ? 0.8 : 0.56)
        }
        MouseArea {
            id: skipArea
            objectName: "coachSkipArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            // Only the circle takes the click.
            containmentMask: QtObject {
                function contains(point: point): bool {
                    const dx = point.x - skipButton.width / 2
                    const dy = point.y - skipButton.height / 2
                    return dx * dx + dy * dy <= skipButton.width * skipButton.width / 4
                }
            }
            onClicked: root.skip()
        }
        CorvanaToolTip { text: skipButton.Accessible.name; shown: skipArea.containsMouse }
    }
}
