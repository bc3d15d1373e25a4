import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI

// The planned change of a settings file: unchanged runs folded, added lines green, removed
// lines red, each line's text as plain text (it comes from the user's file).
Rectangle {
    id: diff
    property var rows: []
    readonly property color green: Qt.rgba(0.20, 0.78, 0.35, 1)
    readonly property color red: Qt.rgba(1.0, 0.23, 0.19, 1)

    color: Corvana.colors.elevated
    radius: 6
    clip: true
    Accessible.role: Accessible.List
    Accessible.name: CorvanaKit.localized("Changes")

    CorvanaText {
        objectName: "noChanges"
        visible: diff.rows.length === 0
        y: 24
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        style: "callout"
        color: Corvana.colors.textSecondary
        text: CorvanaKit.localized("No changes")
    }

    ListView {
        id: list
        objectName: "diffList"
        property real widest: 478
        anchors.fill: parent
        topMargin: 4
        bottomMargin: 4
        visible: diff.rows.length > 0
        model: diff.rows
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: Math.max(width, widest)
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AlwaysOn }
        Controls.ScrollBar.horizontal: Controls.ScrollBar {
            policy: list.contentWidth > list.width ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AsNeeded
        }

        delegate: Loader {
            required property var modelData
            objectName: "diffRow"
            readonly property var row: modelData
            sourceComponent: modelData.kind === "folded" ? foldedRow : lineRow
            onLoaded: list.widest = Math.max(list.widest, item.implicitWidth)
        }
    }

    Component {
        id: foldedRow
        CorvanaText {
            objectName: "foldedRow"
            topPadding: 3
            bottomPadding: 3
            leftPadding: 44
            style: "monoSmall"
            color: Corvana.colors.textTertiary
            text: parent ? parent.row.text : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Component {
        id: lineRow
        Rectangle {
            id: line
            objectName: "lineRow"
            readonly property var row: parent ? parent.row : ({})
            readonly property bool changed: row.kind === "added" || row.kind === "removed"
            implicitWidth: Math.max(478, number.width + marker.width + lineText.implicitWidth)
            implicitHeight: lineText.implicitHeight + 2
            width: Math.max(implicitWidth, list.contentWidth)
            color: row.kind === "added" ? Qt.rgba(diff.green.r, diff.green.g, diff.green.b, 0.12)
                   : row.kind === "removed" ? Qt.rgba(diff.red.r, diff.red.g, diff.red.b, 0.12)
                   : "transparent"
            Accessible.role: Accessible.StaticText
            Accessible.name: row.accessibleLabel

            CorvanaText {
                id: number
                objectName: "lineNumber"
                y: 1
                width: 32
                horizontalAlignment: Text.AlignRight
                style: "monoSmall"
                tabularDigits: true
                color: Corvana.colors.textTertiary
                text: line.row.number
                Accessible.ignored: true
            }
            CorvanaText {
                id: marker
                objectName: "lineMarker"
                x: number.width
                y: 1
                width: 18
                horizontalAlignment: Text.AlignHCenter
                style: "monoSmall"
                color: line.row.kind === "added" ? diff.green : line.row.kind === "removed" ? diff.red
                       : Corvana.colors.textSecondary
                text: line.row.marker
                Accessible.ignored: true
            }
            CorvanaText {
                id: lineText
                objectName: "lineText"
                x: number.width + marker.width
                y: 1
                rightPadding: 8
                style: "monoSmall"
                color: line.changed ? Corvana.colors.text : Corvana.colors.textSecondary
                text: line.row.text
                Accessible.ignored: true
            }
        }
    }

    // Inside the rounded shape: 1 pt with increased contrast, a hairline otherwise.
    Rectangle {
        objectName: "diffOutline"
        anchors.fill: parent
        radius: diff.radius
        color: "transparent"
        border.color: Corvana.colors.separator
        border.width: Corvana.increasedContrast ? 1 : 0.5
    }
}
