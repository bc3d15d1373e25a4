import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// One rule of the "Apps and websites" list: its app or site, the Style and Type pickers
// (side by side when they fit, else Style above Type) and the remove button. Changes go
// to the owner through the signals.
Item {
    id: row
    objectName: "appRuleRow"

    // A row of the rules model: {id, kind, target, title, subtitle, iconSource, mode,
    // category, styleOptions, typeOptions}.
    property var rule: ({})
    signal setMode(int mode)
    signal setCategory(int category)
    signal remove()

    readonly property int pickerIndent: 28
    readonly property bool sideBySide:
        stylePicker.implicitWidth + 12 + typePicker.implicitWidth <= width - pickerIndent

    implicitWidth: 360
    implicitHeight: pickers.y + pickers.height + 2

    Item {
        id: header
        y: 2
        width: parent.width
        height: Math.max(ruleIcon.height, titles.implicitHeight)

        DictationAppRuleIcon {
            id: ruleIcon
            objectName: "appRuleIcon"
            anchors.verticalCenter: parent.verticalCenter
            kind: row.rule.kind || "app"
            source: row.rule.iconSource || ""
        }
        Column {
            id: titles
            anchors.left: ruleIcon.right
            anchors.leftMargin: 8
            anchors.right: removeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            CorvanaText {
                objectName: "appRuleTitle"
                width: parent.width
                text: row.rule.title || ""
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            CorvanaText {
                objectName: "appRuleSubtitle"
                width: parent.width
                visible: (row.rule.subtitle || "") !== ""
                style: "footnote"
                color: Corvana.colors.textSecondary
                text: row.rule.subtitle || ""
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        Controls.ToolButton {
            id: removeButton
            objectName: "appRuleRemove"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            contentItem: CorvanaSymbol { name: "minus.circle"; color: Corvana.colors.textSecondary }
            Accessible.name: DictationLibraryTexts.text("Remove")
            Controls.ToolTip.text: DictationLibraryTexts.text("Remove")
            Controls.ToolTip.visible: hovered
            onClicked: row.remove()
        }
    }

    Item {
        id: pickers
        objectName: "appRulePickers"
        x: row.pickerIndent
        y: header.y + header.height + 6
        width: row.width - row.pickerIndent
        height: row.sideBySide ? Math.max(stylePicker.height, typePicker.height)
                               : stylePicker.height + 6 + typePicker.height

        DictationRulePicker {
            id: stylePicker
            objectName: "appRuleStyle"
            title: DictationLibraryTexts.text("Style")
            options: row.rule.styleOptions || []
            value: row.rule.mode !== undefined ? row.rule.mode : -1
            onPicked: function(value) { row.setMode(value) }
        }
        DictationRulePicker {
            id: typePicker
            objectName: "appRuleType"
            x: row.sideBySide ? stylePicker.implicitWidth + 12 : 0
            y: row.sideBySide ? 0 : stylePicker.height + 6
            title: DictationLibraryTexts.text("Type")
            options: row.rule.typeOptions || []
            value: row.rule.category !== undefined ? row.rule.category : -1
            onPicked: function(value) { row.setCategory(value) }
        }
    }
}
