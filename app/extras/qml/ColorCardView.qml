import QtQuick
import Corvana.UI

// The picked colour: the header names it as it was copied; the swatch with "Aa" in the
// better-contrasting of black and white; the hex text; chips copying the three notations;
// the contrast against white and black with their grades.
Column {
    id: root
    // The card model.
    property QtObject model
    signal close()

    spacing: 10

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    CardHeader {
        objectName: "colorCardHeader"
        width: root.width
        symbol: "eyedropper"
        title: root.model.headerTitle
        tones: root.model
        onClose: root.close()
    }

    Row {
        spacing: 12

        Rectangle {
            id: swatch
            objectName: "colorSwatch"
            width: 72
            height: 72
            radius: 12
            color: root.model.swatch
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, root.model.hairlineTone)
            Accessible.ignored: true

            Text {
                objectName: "colorSwatchText"
                anchors.centerIn: parent
                text: "Aa"
                textFormat: Text.PlainText
                font: CorvanaType.font("title")
                color: root.model.darkSwatchText ? "black" : "white"
            }
        }

        Column {
            spacing: 6

            TextEdit {
                objectName: "colorHexText"
                text: root.model.hex
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                font: CorvanaType.systemFont(17, "semibold", "monospaced")
                color: "white"
                selectionColor: Qt.rgba(1, 1, 1, 0.3)
            }

            Row {
                spacing: 6
                Repeater {
                    model: root.model.chips
                    CopyChip {
                        objectName: "colorChip" + modelData.label
                        label: modelData.label
                        value: modelData.value
                        mono: true
                        copied: root.model.copiedChips.indexOf(modelData.label) >= 0
                        tones: root.model
                        onClicked: root.model.copy(modelData.label, modelData.value)
                    }
                }
            }

            Row {
                spacing: 10
                Repeater {
                    model: root.model.badges
                    Row {
                        id: badge
                        objectName: "contrastBadge" + index
                        spacing: 4
                        readonly property string text: [modelData.label, modelData.ratio, modelData.grade]
                                                        .filter(part => part !== "").join(" ")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: badge.text

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: CorvanaType.font("caption")
                            color: Qt.rgba(1, 1, 1, root.model.secondaryTone)
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "contrastRatio"
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.ratio
                            textFormat: Text.PlainText
                            font: CorvanaType.font("caption", 1, true)
                            color: "white"
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "contrastGrade"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: modelData.grade !== ""
                            text: modelData.grade
                            textFormat: Text.PlainText
                            font: root.reweighted(CorvanaType.font("caption"), Font.DemiBold)
                            color: Qt.rgba(1, 1, 1, root.model.primaryTone)
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
