import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.App

// The quick reminder field: what and when in everyday words, Return adds it. Beside the
// text the access note, the last outcome or the due time the text would get, all from
// the model.
GlassWell {
    id: well
    objectName: "quickReminderField"

    property QtObject model: null
    readonly property real secondary: model ? model.secondaryOpacity : 0.56
    readonly property string trailing: model ? model.trailing : ""

    cornerRadius: 8
    highlighted: false
    implicitHeight: 24
    height: 24

    Row {
        x: 8
        width: well.width - 16
        height: well.height
        spacing: 6

        CorvanaSymbol {
            id: symbol
            objectName: "quickReminderSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: "checklist"
            pointSize: 11
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, well.secondary)
        }

        TextInput {
            id: input
            objectName: "quickReminderInput"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - symbol.width - trailingItem.width - 2 * parent.spacing)
            font: CorvanaType.font("callout", 1, false)
            color: "white"
            selectionColor: NotchLook.accent
            clip: true
            text: well.model ? well.model.text : ""
            onTextEdited: if (well.model) well.model.text = text
            Keys.onReturnPressed: if (well.model) well.model.submit()
            Keys.onEnterPressed: if (well.model) well.model.submit()
            Accessible.role: Accessible.EditableText
            Accessible.name: well.model ? well.model.accessibleName : ""
            Accessible.description: well.model ? well.model.accessibleHint : ""

            CorvanaText {
                objectName: "quickReminderPlaceholder"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: input.text === ""
                style: "callout"
                text: well.model ? well.model.placeholder : ""
                color: Qt.rgba(1, 1, 1, 0.32)
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }

        Item {
            id: trailingItem
            anchors.verticalCenter: parent.verticalCenter
            width: well.trailing === "" ? 0 : Math.min(trailingText.implicitWidth, well.width * 0.55)
            height: trailingText.implicitHeight

            CorvanaText {
                id: trailingText
                objectName: "quickReminderTrailing"
                width: parent.width
                style: "caption"
                tabularDigits: well.trailing === "preview"
                text: well.model ? well.model.trailingText : ""
                color: well.trailing === "preview" ? NotchLook.accent : Qt.rgba(1, 1, 1, well.secondary)
                maximumLineCount: 1
                elide: Text.ElideRight
                opacity: well.trailing === "" ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Accessible.role: Accessible.StaticText
                Accessible.name: well.model ? well.model.trailingAccessibleName : ""
                HoverHandler { id: trailingHover }
                CorvanaToolTip {
                    text: trailingText.truncated ? trailingText.text : ""
                    shown: trailingHover.hovered
                }
            }
        }
    }
}
