import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.App
import Orbly.Home

// The now-playing card: the empty hint, or the artwork with its source badge, the title
// or lyrics with level bars, the scrub bar, the transport buttons and the trailing
// cluster, on a tinted surface, with the source and output lists over it. Every value
// comes from the card's model; this view lays out and animates.
Item {
    id: card
    objectName: "nowPlayingCard"

    property QtObject model
    readonly property bool playing: model !== null && model.hasInfo

    implicitWidth: 360
    implicitHeight: 104

    Binding { target: card.model; property: "environmentContrast"; value: Corvana.increasedContrast; when: card.model !== null }
    Component.onCompleted: if (model) model.setOnScreen(visible)
    onVisibleChanged: if (model) model.setOnScreen(visible)
    Component.onDestruction: if (model) model.setOnScreen(false)

    // Empty state.
    Row {
        objectName: "emptyState"
        visible: !card.playing
        anchors.fill: parent
        anchors.margins: 10
        spacing: 14

        Rectangle {
            width: 84; height: 84; radius: 14
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.placeholderFill : 0.045)
            Accessible.ignored: true
            CorvanaSymbol {
                anchors.centerIn: parent
                name: "music.note"
                pointSize: 22
                font.weight: Font.Light
                color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.placeholderSymbol : 0.32)
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            CorvanaText { objectName: "emptyTitle"; style: "headline"; color: "white"; text: qsTr("Nothing playing") }
            CorvanaText {
                style: "subheadline"
                color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.secondary : 0.56)
                text: qsTr("Play music, a podcast or a video in any app.")
            }
        }
    }

    // Playing state.
    NowPlayingCardItem {
        id: playingState
        objectName: "playingState"
        model: card.model
        visible: card.playing
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Now Playing")

        // The card surface.
        Rectangle {
            objectName: "cardSurface"
            anchors.fill: parent
            radius: 16
            color: card.model ? Qt.rgba(card.model.tintColor.r, card.model.tintColor.g, card.model.tintColor.b, card.model.surface.fill) : "transparent"
            border.color: card.model ? Qt.rgba(card.model.tintColor.r, card.model.tintColor.g, card.model.tintColor.b, card.model.surface.border) : "transparent"
            border.width: card.model ? card.model.surface.borderWidth : 0
            Behavior on color { enabled: !NotchLook.hasSnapshotDate; ColorAnimation { duration: 600; easing.type: Easing.InOutQuad } }
        }

        Row {
            anchors.fill: parent
            anchors.margins: 10
            spacing: 14

            // Artwork tile with its source badge.
            Item {
                width: 84; height: 84
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    visible: !(card.model && card.model.hasArtwork)
                    color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.placeholderFill : 0.045)
                    CorvanaSymbol {
                        anchors.centerIn: parent
                        name: "music.note"
                        pointSize: 22
                        font.weight: Font.Light
                        color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.placeholderSymbol : 0.32)
                    }
                }
                ArtworkImage {
                    id: artwork
                    objectName: "artwork"
                    anchors.fill: parent
                    radius: 14
                    visible: card.model !== null && card.model.hasArtwork
                }
                Binding { target: artwork; property: "image"; value: card.model.artwork; when: card.model !== null }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "transparent"
                    border.color: Qt.rgba(1, 1, 1, 0.12)
                    border.width: 0.5
                }
                Accessible.ignored: true
                SourceBadge {
                    objectName: "sourceBadge"
                    visible: card.model !== null && card.model.badge.shown === true
                    badge: card.model ? card.model.badge : ({})
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: -5
                    anchors.bottomMargin: -5
                    onClicked: card.model.toggleList("sources")
                }
            }

            // 4 pt apart, the scrub row 3 pt and the controls 1 pt further down.
            Column {
                width: parent.width - 84 - 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                // Top row: the lyric lines or the title block with level bars.
                Item {
                    objectName: "topRow"
                    width: parent.width
                    height: 34
                    LyricsLines {
                        objectName: "lyricsLines"
                        anchors.fill: parent
                        lines: card.model ? card.model.lyricsLines : null
                        secondaryOpacity: card.model ? card.model.opacities.secondary : 0.56
                        opacity: card.model && card.model.lyricsShowing ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                    }
                    Item {
                        anchors.fill: parent
                        opacity: card.model && card.model.lyricsShowing ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
                        Column {
                            anchors.left: parent.left
                            anchors.right: bars.left
                            anchors.rightMargin: 8
                            spacing: 2
                            CorvanaText {
                                objectName: "title"
                                width: parent.width
                                style: "headline"
                                color: "white"
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: card.model ? card.model.title : ""
                                HoverHandler { id: titleHover }
                                CorvanaToolTip { text: parent.text; shown: titleHover.hovered && parent.text !== ""; delay: 0 }
                            }
                            CorvanaText {
                                objectName: "subtitle"
                                width: parent.width
                                style: "subheadline"
                                color: Qt.rgba(1, 1, 1, card.model ? card.model.opacities.secondary : 0.56)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                text: card.model ? card.model.subtitle : ""
                                HoverHandler { id: subtitleHover }
                                CorvanaToolTip { text: parent.text; shown: subtitleHover.hovered && parent.text !== ""; delay: 0 }
                            }
                        }
                        LiveWaveBars {
                            id: bars
                            objectName: "waveBars"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.topMargin: 2
                            heights: card.model ? card.model.waveBars : []
                            color: card.model ? card.model.tintColor : "white"
                            height: 16
                        }
                    }
                }

                Item { width: 1; height: 4 + 3 }

                ScrubBar {
                    objectName: "scrubBar"
                    width: parent.width
                    bar: card.model ? card.model.scrub : null
                    tint: card.model ? card.model.tintColor : "white"
                    secondaryOpacity: card.model && card.model.increaseContrast ? 0.60 : 0.32
                }

                Item { width: 1; height: 4 + 1 }

                // Controls row.
                Item {
                    width: parent.width
                    height: 22
                    Row {
                        id: transport
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 22
                        Repeater {
                            model: card.model ? card.model.transport : []
                            NotchButton {
                                objectName: "transport" + index
                                backdrop: "circle"
                                padding: 0
                                width: 24; height: 22
                                Accessible.name: modelData.text
                                CorvanaToolTip { text: modelData.text; shown: parent.hovered && modelData.text !== ""; delay: 0 }
                                hoverEnabled: true
                                contentItem: CorvanaSymbol {
                                    name: modelData.symbol
                                    pointSize: modelData.size
                                    color: "white"
                                }
                                onClicked: card.model.pressTransport(index)
                            }
                        }
                    }
                    Row {
                        objectName: "trailingCluster"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Glint {
                            objectName: "glint"
                            anchors.verticalCenter: parent.verticalCenter
                            glint: card.model ? card.model.glint : ({})
                        }
                        Controls.AbstractButton {
                            objectName: "lyricsToggle"
                            visible: card.model !== null && card.model.hasMatchingLyrics
                            width: 24; height: 22
                            hoverEnabled: true
                            Accessible.name: qsTr("Lyrics")
                            Accessible.checkable: true
                            Accessible.checked: card.model !== null && card.model.lyricsShown
                            CorvanaToolTip { text: card.model ? card.model.lyricsToggle.tooltip : ""; shown: parent.hovered; delay: 0 }
                            contentItem: CorvanaSymbol {
                                name: card.model ? card.model.lyricsToggle.symbol : ""
                                pointSize: 12
                                color: card.model && card.model.lyricsToggle.accent ? NotchLook.accent : "white"
                            }
                            onClicked: card.model.toggleLyrics()
                        }
                        OutputButton {
                            objectName: "outputButton"
                            button: card.model ? card.model.outputButton : ({})
                            onClicked: card.model.toggleList("outputs")
                        }
                    }
                }
            }
        }

        // The open list over the card, with a catcher that closes it.
        Item {
            objectName: "listOverlay"
            anchors.fill: parent
            opacity: card.model && card.model.openList !== "" ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { enabled: !NotchLook.hasSnapshotDate; NumberAnimation { duration: 150; easing.type: Easing.BezierSpline; easing.bezierCurve: NotchLook.easeOut } }
            Rectangle {
                objectName: "clickCatcher"
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.001)
                Accessible.ignored: true
                MouseArea { anchors.fill: parent; onClicked: card.model.closeList() }
            }
            CardList {
                objectName: "cardList"
                model: card.model
                anchors.bottom: parent.bottom
                anchors.bottomMargin: card.model && card.model.openList === "outputs" ? 30 : 6
                anchors.left: card.model && card.model.openList === "sources" ? parent.left : undefined
                anchors.right: card.model && card.model.openList === "outputs" ? parent.right : undefined
                anchors.leftMargin: 6
                anchors.rightMargin: 6
            }
        }
    }
}
