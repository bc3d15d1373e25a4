import QtQuick
import Corvana.UI
import Orbly.Activities

// One value of the right ear as its model chose it: a text (cut at `maxWidth` and at the
// room offered), the longer or shorter of two texts by the room offered, or the bars of a
// playing track.
Item {
    id: root
    property var value: ({})
    property real offeredWidth: 1e9
    // Asked which of two texts fits.
    property QtObject model: null
    readonly property string kind: value.kind !== undefined ? value.kind : ""
    readonly property bool isText: kind === "text" || kind === "fit"
    readonly property bool usesFirst: kind !== "fit" || root.model === null
                                      || root.model.fitsFirst(firstMetrics.advanceWidth, offeredWidth)
    readonly property string shownText: !isText ? ""
                                        : usesFirst ? (value.text || "") : (value.alternative || "")
    readonly property font valueFont: CorvanaType.font("sectionLabel", 1, value.monospaced === true)

    implicitWidth: isText ? label.width : kind === "wave" ? bars.implicitWidth : 0
    implicitHeight: isText ? label.implicitHeight : kind === "wave" ? value.height : 0

    TextMetrics { id: firstMetrics; font: root.valueFont; text: root.kind === "fit" ? (root.value.text || "") : "" }

    Text {
        id: label
        objectName: "valueText"
        visible: root.isText
        anchors.verticalCenter: parent.verticalCenter
        text: root.shownText
        textFormat: Text.PlainText
        font: root.valueFont
        color: root.value.color !== undefined ? root.value.color : ActivityPalette.white
        maximumLineCount: 1
        elide: Text.ElideRight
        // Never wider than the ear offers: the ear clips from its left, so a wider label
        // would lose its beginning instead of being cut at its end.
        width: Math.max(0, Math.min(implicitWidth, root.offeredWidth,
                                    root.value.maxWidth !== undefined ? root.value.maxWidth : implicitWidth))
        // One line; may shrink to three quarters before anything is cut.
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: root.valueFont.pointSize * 0.75
    }

    Row {
        id: bars
        objectName: "valueWave"
        visible: root.kind === "wave"
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.value.spacing !== undefined ? root.value.spacing : 2
        Accessible.ignored: true
        Repeater {
            model: root.kind === "wave" ? root.value.heights : []
            Rectangle {
                width: root.value.barWidth
                height: modelData
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: root.value.color
            }
        }
    }

    HoverHandler { id: hover; enabled: root.value.tooltip !== undefined && root.value.tooltip !== "" }
    CorvanaToolTip { text: root.value.tooltip !== undefined ? root.value.tooltip : ""; shown: hover.enabled && hover.hovered; delay: 0 }
}
