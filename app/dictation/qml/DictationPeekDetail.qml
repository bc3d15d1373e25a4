import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Activities
import Orbly.App
import Orbly.Dictation

// The peek's detail row: the phase's text and, for an inserted text or a permission the
// desktop can open a page for, the action buttons.
RowLayout {
    id: root
    objectName: "dictationPeekDetail"
    property var activity
    // The width the peek offers.
    property real room: 1e9
    readonly property QtObject live: DictationViews.live
    readonly property var model: DictationViews.peekDetailOf(root.activity, root.live ? root.live.canAddCorrection : false)
    readonly property var buttons: model.buttons || []

    spacing: 8
    width: Math.min(implicitWidth, room)

    Text {
        objectName: "dictationDetailText"
        text: root.model.text || ""
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font: CorvanaType.font("callout")
        color: NotchLook.white
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: true
        Layout.maximumWidth: Math.max(0, root.room - buttonRow.implicitWidth - (root.buttons.length > 0 ? root.spacing : 0))
        Component.onCompleted: font.weight = Font.DemiBold
    }
    Row {
        id: buttonRow
        spacing: 4
        visible: root.buttons.length > 0
        Layout.alignment: Qt.AlignVCenter
        Repeater {
            model: root.buttons
            PeekButton {
                objectName: modelData.zone
                symbol: modelData.symbol
                label: modelData.label
                HitZone.id: modelData.zone
                HitZone.presentation: "liveActivity"
                HitZone.enabled: true
                onClicked: DictationViews.perform(modelData.action, root.activity)
            }
        }
    }
}
