import QtQuick
import Corvana.UI
import Orbly.Activities

// One glyph of the ears as its model chose it: a symbol, a ring (with a symbol inside for
// scripts with progress) or the artwork square. A later feature's slot holds that
// feature's own view for the part drawn (`part`: "earGlyph", "earValue", "collapsedGlyph"),
// given the slot's activity; a feature without a view there draws nothing.
Item {
    id: root
    property var glyph: ({})
    property string part: "earGlyph"
    // The features' views by part.
    readonly property var slotViews: ({
        "dictation": {
            "earGlyph": "qrc:/Orbly/App/dictation/qml/DictationEarGlyph.qml",
            "earValue": "qrc:/Orbly/App/dictation/qml/DictationEarValue.qml",
            "collapsedGlyph": "qrc:/Orbly/App/dictation/qml/DictationCollapsedGlyph.qml"
        },
        "callTranscript": {
            "earGlyph": "qrc:/Orbly/App/transcripts/qml/CallTranscriptEarGlyph.qml",
            "earValue": "qrc:/Orbly/App/transcripts/qml/CallTranscriptEarValue.qml",
            "collapsedGlyph": "qrc:/Orbly/App/transcripts/qml/CallTranscriptCollapsedGlyph.qml"
        }
    })
    readonly property string slotView: kind === "slot" && slotViews[glyph.feature] !== undefined
                                       && slotViews[glyph.feature][part] !== undefined
                                       ? slotViews[glyph.feature][part] : ""
    // The now-playing artwork, drawn when the glyph asks for it.
    property var artwork: null
    readonly property string kind: glyph.kind !== undefined ? glyph.kind : ""
    readonly property real frame: glyph.frame !== undefined ? glyph.frame
                                  : kind === "artwork" ? glyph.size
                                  : kind === "symbol" ? symbolItem.implicitWidth
                                  : kind === "slot" && slotLoader.item ? slotLoader.item.implicitWidth : 0

    implicitWidth: frame
    implicitHeight: kind === "symbol" && glyph.frame === undefined ? symbolItem.implicitHeight
                    : kind === "slot" && slotLoader.item ? slotLoader.item.implicitHeight : frame

    Accessible.role: Accessible.Graphic
    Accessible.name: glyph.accessible !== undefined ? glyph.accessible : ""

    Loader {
        id: slotLoader
        objectName: "glyphSlot"
        anchors.centerIn: parent
        active: root.slotView !== ""
        source: root.slotView
        onLoaded: {
            item.activity = Qt.binding(() => root.glyph.activity)
            if (root.glyph.size !== undefined && item.size !== undefined)
                item.size = Qt.binding(() => root.glyph.size)
        }
    }

    CorvanaSymbol {
        id: symbolItem
        objectName: "glyphSymbol"
        anchors.centerIn: parent
        visible: root.kind === "symbol" || (root.kind === "ring" && root.glyph.symbol !== undefined)
        name: root.glyph.symbol !== undefined && root.kind !== "artwork" ? root.glyph.symbol : ""
        pointSize: root.kind === "ring" ? (root.glyph.symbolSize || 7) : (root.glyph.size || 11)
        color: root.kind === "ring" ? (root.glyph.symbolColor || "white") : (root.glyph.color || "white")
        z: 1
    }

    ActivityRing {
        objectName: "glyphRing"
        visible: root.kind === "ring"
        anchors.fill: parent
        progress: root.glyph.progress !== undefined ? root.glyph.progress : 0
        tint: root.glyph.tint !== undefined ? root.glyph.tint : ActivityPalette.accent
        trackColor: ActivityPalette.ringTrack
        lineWidth: root.glyph.lineWidth !== undefined ? root.glyph.lineWidth : 2.2
    }

    Rectangle {
        objectName: "glyphArtwork"
        visible: root.kind === "artwork"
        anchors.fill: parent
        radius: 5
        color: root.glyph.background !== undefined ? root.glyph.background : "transparent"
        ArtworkImage {
            id: artworkImage
            objectName: "artworkImage"
            visible: root.glyph.artwork === true
            anchors.fill: parent
            radius: 5
            Binding on image {
                when: root.artwork !== null && root.artwork !== undefined
                value: root.artwork
            }
        }
        CorvanaSymbol {
            objectName: "artworkPlaceholder"
            visible: root.glyph.artwork !== true
            anchors.centerIn: parent
            name: root.glyph.symbol !== undefined ? root.glyph.symbol : ""
            pointSize: 10
            color: ActivityPalette.white
        }
    }

    HoverHandler { id: hover; enabled: root.glyph.tooltip !== undefined && root.glyph.tooltip !== "" }
    CorvanaToolTip { text: root.glyph.tooltip !== undefined ? root.glyph.tooltip : ""; shown: hover.enabled && hover.hovered; delay: 0 }
}
