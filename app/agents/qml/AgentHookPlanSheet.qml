import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI

// The review sheet of one plan: what the agent's file becomes, as a folded line diff,
// before anything is written. Escape is Cancel, Return the default button.
Controls.Popup {
    id: popup
    objectName: "planSheet"
    required property QtObject sheet

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Controls.Popup.NoAutoClose
    anchors.centerIn: parent
    width: 520
    padding: 20

    Component.onCompleted: open()

    background: Rectangle {
        radius: 12
        color: Corvana.colors.elevated
        border.width: CorvanaKit.hairlineWidth()
        border.color: CorvanaKit.hairline(Corvana.dark, Corvana.increasedContrast)
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 12
        focus: true
        Keys.onEscapePressed: popup.sheet.cancel()
        Keys.onReturnPressed: popup.sheet.primary()
        Keys.onEnterPressed: popup.sheet.primary()

        Column {
            Layout.fillWidth: true
            spacing: 4
            CorvanaText {
                objectName: "sheetTitle"
                width: parent.width
                style: "headline"
                text: popup.sheet.title
            }
            CorvanaText {
                objectName: "sheetPath"
                width: parent.width
                style: "monoSmall"
                color: Corvana.colors.textSecondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
                text: popup.sheet.displayPath
                HoverHandler { id: pathHover }
                CorvanaToolTip { text: popup.sheet.fullPath; shown: pathHover.hovered; delay: 800 }
            }
        }
        DiffView {
            objectName: "diffView"
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            rows: popup.sheet.rows
        }
        CorvanaText {
            objectName: "sheetExplanation"
            Layout.fillWidth: true
            style: "footnote"
            color: Corvana.colors.textSecondary
            wrapMode: Text.Wrap
            text: popup.sheet.explanation
        }
        CorvanaText {
            objectName: "sheetError"
            Layout.fillWidth: true
            visible: popup.sheet.error !== ""
            style: "footnote"
            color: "red"
            wrapMode: Text.Wrap
            text: popup.sheet.error
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            T.AbstractButton {
                id: backupsLink
                objectName: "showBackupsButton"
                visible: popup.sheet.showBackups
                text: CorvanaKit.localized("Show Backups")
                hoverEnabled: true
                Accessible.role: Accessible.Link
                Accessible.name: text
                onClicked: popup.sheet.openBackups()
                implicitWidth: linkLabel.implicitWidth
                implicitHeight: linkLabel.implicitHeight
                contentItem: CorvanaText {
                    id: linkLabel
                    text: backupsLink.text
                    color: Corvana.colors.accent
                    font.underline: backupsLink.hovered
                }
            }
            Item { Layout.fillWidth: true }
            SoftCapsuleButton {
                objectName: "cancelButton"
                size: "small"
                prominence: "secondary"
                text: CorvanaKit.localized("Cancel")
                onClicked: popup.sheet.cancel()
            }
            SoftCapsuleButton {
                objectName: "primaryButton"
                size: "small"
                prominence: "accent"
                enabled: popup.sheet.primaryEnabled
                opacity: enabled ? 1 : 0.45
                text: popup.sheet.primaryTitle
                onClicked: popup.sheet.primary()
            }
        }
    }
}
