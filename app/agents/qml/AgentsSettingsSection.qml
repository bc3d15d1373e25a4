import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI
import Orbly.App

// The Coding Agents section: each agent's hook status with its buttons, the last planning
// failure, the switch for agents at work and the review sheet of the plan under review.
// A settings pane hosts it with `AgentsSettingsSection { model: <AgentsSettingsModel> }`.
Item {
    id: root
    objectName: "agentsSettingsSection"
    required property QtObject model

    width: parent ? parent.width : implicitWidth
    implicitWidth: 520
    implicitHeight: section.implicitHeight
    height: implicitHeight

    // The statuses are read whenever the section comes on screen.
    Component.onCompleted: if (visible) model.refresh()
    onVisibleChanged: if (visible) model.refresh()

    SettingsSection {
        id: section
        width: parent.width
        title: root.model.header
        footer: root.model.footer

        Repeater {
            model: root.model.rows
            AgentHookRow {
                required property var modelData
                Layout.fillWidth: true
                row: modelData
                onAction: action => root.model.startPlanning(modelData.agent, action === "uninstall")
            }
        }
        CorvanaText {
            objectName: "planError"
            Layout.fillWidth: true
            visible: root.model.planError !== ""
            style: "footnote"
            color: "red"
            wrapMode: Text.Wrap
            text: root.model.planError
        }
        SettingsToggle {
            objectName: "showWorkingToggle"
            Layout.fillWidth: true
            enabled: root.model.showWorkingEnabled
            text: root.model.showWorkingText
            checked: root.model.showWorking
            onFlipped: on => root.model.showWorking = on
        }
        T.AbstractButton {
            id: runnockLink
            objectName: "runnockButton"
            visible: root.model.showsRunnock
            text: root.model.runnockTitle
            hoverEnabled: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            onClicked: root.model.openRunnock()
            implicitWidth: runnockLabel.implicitWidth
            implicitHeight: runnockLabel.implicitHeight
            contentItem: CorvanaText {
                id: runnockLabel
                text: runnockLink.text
                color: Corvana.colors.accent
                font.underline: runnockLink.hovered
            }
        }
    }

    // One sheet per plan: a new plan builds a new one.
    Loader {
        id: sheetLoader
        objectName: "sheetLoader"
        active: root.model.sheet !== null
        sourceComponent: AgentHookPlanSheet {
            sheet: root.model.sheet
        }
    }
}
