import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation

// The add sheet's content: an app from the scanned list (or a chosen desktop file) or a
// typed website, then a style, a type or both. Everything goes through its model.
Rectangle {
    id: sheetView
    objectName: "addAppRuleSheet"

    property QtObject sheet: null
    readonly property bool forApp: sheet ? sheet.kind === "app" : true

    implicitWidth: 400
    implicitHeight: body.implicitHeight + 32
    radius: 10
    color: Corvana.colors.background
    border.color: Corvana.colors.separator

    Keys.onEscapePressed: if (sheet) sheet.cancel()
    Keys.onReturnPressed: if (sheet && sheet.canAdd) sheet.addRule()
    Keys.onEnterPressed: if (sheet && sheet.canAdd) sheet.addRule()

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        CorvanaText {
            objectName: "addRuleTitle"
            style: "headline"
            text: DictationLibraryTexts.text(sheetView.forApp ? "Add App" : "Add Website")
        }

        Column {
            width: parent.width
            spacing: 6
            visible: sheetView.forApp

            Rectangle {
                width: parent.width
                height: searchRow.implicitHeight + 10
                radius: 6
                color: Qt.rgba(Corvana.colors.text.r, Corvana.colors.text.g, Corvana.colors.text.b, 0.05)
                Row {
                    id: searchRow
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 16
                    spacing: 6
                    CorvanaSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        color: Corvana.colors.textSecondary
                    }
                    Controls.TextField {
                        objectName: "addRuleSearch"
                        width: parent.width - 30
                        background: null
                        placeholderText: DictationLibraryTexts.text("Search")
                        text: sheetView.sheet ? sheetView.sheet.query : ""
                        onTextEdited: if (sheetView.sheet) sheetView.sheet.query = text
                        Accessible.name: DictationLibraryTexts.text("Search")
                        Keys.onReturnPressed: if (sheetView.sheet && sheetView.sheet.canAdd) sheetView.sheet.addRule()
                        Keys.onEscapePressed: if (sheetView.sheet) sheetView.sheet.cancel()
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 220
                color: "transparent"
                border.color: Corvana.colors.separator
                ListView {
                    id: appList
                    objectName: "addRuleApps"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: sheetView.sheet ? sheetView.sheet.rows : []
                    delegate: Rectangle {
                        objectName: "addRuleAppRow"
                        required property var modelData
                        readonly property bool selected: sheetView.sheet && sheetView.sheet.selection === modelData.id
                        width: appList.width
                        height: 26
                        color: selected ? Corvana.colors.accent : "transparent"
                        Row {
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            DictationAppRuleIcon {
                                width: 18
                                height: 18
                                kind: "app"
                                source: modelData.iconSource
                            }
                            CorvanaText {
                                objectName: "addRuleAppName"
                                anchors.verticalCenter: parent.verticalCenter
                                width: appList.width - 40
                                text: modelData.name
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                        TapHandler { onTapped: sheetView.sheet.selection = modelData.id }
                    }
                }
                Controls.BusyIndicator {
                    objectName: "addRuleSpinner"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: sheetView.sheet ? sheetView.sheet.loading : false
                    visible: running
                }
            }

            Controls.Button {
                objectName: "addRuleOtherApp"
                text: DictationLibraryTexts.text("Other App…")
                font: CorvanaType.font("footnote", 1, false)
                onClicked: if (sheetView.sheet) sheetView.sheet.chooseOtherApp()
            }
        }

        Column {
            width: parent.width
            spacing: 6
            visible: !sheetView.forApp

            Controls.TextField {
                id: hostField
                objectName: "addRuleHost"
                width: parent.width
                // The domain reserved for documentation, not translated.
                placeholderText: "example.com"
                text: sheetView.sheet ? sheetView.sheet.host : ""
                onTextEdited: if (sheetView.sheet) sheetView.sheet.host = text
                Accessible.name: DictationLibraryTexts.text("Website")
                Keys.onReturnPressed: if (sheetView.sheet && sheetView.sheet.canAdd) sheetView.sheet.addRule()
                Keys.onEscapePressed: if (sheetView.sheet) sheetView.sheet.cancel()
            }
            CorvanaText {
                width: parent.width
                style: "footnote"
                color: Corvana.colors.textSecondary
                wrapMode: Text.Wrap
                text: DictationLibraryTexts.text("Also covers its subdomains. Websites are recognised in Chrome and other browsers when Accessibility is allowed.")
            }
        }

        Column {
            spacing: 6
            DictationRulePicker {
                objectName: "addRuleStyle"
                title: DictationLibraryTexts.text("Style")
                options: sheetView.sheet ? sheetView.sheet.styleOptions : []
                value: sheetView.sheet ? sheetView.sheet.mode : -1
                onPicked: function(value) { sheetView.sheet.mode = value }
            }
            DictationRulePicker {
                objectName: "addRuleType"
                title: DictationLibraryTexts.text("Type")
                options: sheetView.sheet ? sheetView.sheet.typeOptions : []
                value: sheetView.sheet ? sheetView.sheet.category : -1
                onPicked: function(value) { sheetView.sheet.category = value }
            }
        }

        Item {
            width: parent.width
            height: buttons.implicitHeight
            CorvanaText {
                objectName: "addRuleHint"
                anchors.verticalCenter: parent.verticalCenter
                visible: sheetView.sheet ? sheetView.sheet.showsHint : false
                style: "footnote"
                color: Corvana.colors.textSecondary
                text: DictationLibraryTexts.text("Choose a style or a type.")
            }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 8
                Controls.Button {
                    objectName: "addRuleCancel"
                    text: DictationLibraryTexts.text("Cancel")
                    onClicked: if (sheetView.sheet) sheetView.sheet.cancel()
                }
                Controls.Button {
                    objectName: "addRuleAdd"
                    text: DictationLibraryTexts.text("Add")
                    highlighted: true
                    enabled: sheetView.sheet ? sheetView.sheet.canAdd : false
                    onClicked: sheetView.sheet.addRule()
                }
            }
        }
    }

    Component.onCompleted: if (!forApp) hostField.forceActiveFocus()
}
