import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// "Apps and websites": the per-app and per-website rules, one row each, a line on what a
// rule does and the two buttons that open the add sheet. `section` is a
// DictationAppRulesSectionModel.
Column {
    id: root
    objectName: "appRulesSection"

    property QtObject section: null
    readonly property QtObject rules: section ? section.rules : null

    spacing: 8

    CorvanaText {
        objectName: "appRulesHeader"
        style: "headline"
        text: DictationLibraryTexts.text("Apps and websites")
    }

    CorvanaText {
        objectName: "appRulesEmpty"
        visible: root.rules ? root.rules.empty : true
        color: Corvana.colors.textSecondary
        text: DictationLibraryTexts.text("No apps or websites yet.")
    }

    Repeater {
        objectName: "appRulesRows"
        model: root.rules ? root.rules.rows : []
        delegate: DictationAppRuleRow {
            required property var modelData
            width: root.width
            rule: modelData
            onSetMode: function(mode) { root.rules.setModeAt(modelData.id, mode) }
            onSetCategory: function(category) { root.rules.setCategoryAt(modelData.id, category) }
            onRemove: root.rules.removeAt(modelData.id)
        }
    }

    Item {
        width: root.width
        height: Math.max(note.implicitHeight, addButtons.implicitHeight)
        CorvanaText {
            id: note
            objectName: "appRulesNote"
            anchors.left: parent.left
            anchors.right: addButtons.left
            anchors.rightMargin: 8
            style: "footnote"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: DictationLibraryTexts.text("Choose how dictation writes in a particular app or website. Automatic follows Orbly’s built-in list.")
        }
        Row {
            id: addButtons
            anchors.right: parent.right
            spacing: 6
            Controls.Button {
                objectName: "appRulesAddApp"
                text: DictationLibraryTexts.text("Add App…")
                font: CorvanaType.font("footnote", 1, false)
                onClicked: if (root.section) root.section.openSheet("app")
            }
            Controls.Button {
                objectName: "appRulesAddWebsite"
                text: DictationLibraryTexts.text("Add Website…")
                font: CorvanaType.font("footnote", 1, false)
                onClicked: if (root.section) root.section.openSheet("website")
            }
        }
    }

    // The add sheet, modal over the window the section lies in.
    Controls.Popup {
        id: popup
        objectName: "appRulesSheetPopup"
        parent: Controls.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Controls.Popup.NoAutoClose
        visible: root.section ? root.section.sheet !== null : false
        background: null
        contentItem: Loader {
            active: popup.visible
            sourceComponent: DictationAddAppRuleSheet {
                sheet: root.section ? root.section.sheet : null
                focus: true
            }
        }
    }
}
