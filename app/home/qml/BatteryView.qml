import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Home

// The battery line under the clock: the bolt while on power, the level and the glyph,
// with the status text as tooltip and accessibility value. Nothing without a battery.
Row {
    id: battery
    objectName: "batteryView"
    property QtObject viewModel: null
    property alias model: batteryModel

    visible: batteryModel.shown
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: batteryModel.accessibleLabel
    Accessible.description: batteryModel.status
    Accessible.ignored: !batteryModel.shown

    BatteryModel { id: batteryModel; viewModel: battery.viewModel }

    CorvanaSymbol {
        objectName: "batteryBolt"
        visible: batteryModel.showsBolt
        anchors.verticalCenter: parent.verticalCenter
        name: "bolt.fill"
        pointSize: 10
        color: batteryModel.boltColor
        Accessible.ignored: true
    }
    Text {
        objectName: "batteryPercent"
        anchors.verticalCenter: parent.verticalCenter
        text: batteryModel.percentText
        textFormat: Text.PlainText
        color: "white"
        font: CorvanaType.font("subheadline", 1, true)
        Accessible.ignored: true
    }
    BatteryGlyph {
        anchors.verticalCenter: parent.verticalCenter
        fillWidth: batteryModel.fillWidth
        fillColor: batteryModel.fillColor
    }

    HoverHandler { id: hover }
    CorvanaToolTip { text: batteryModel.status; shown: hover.hovered && batteryModel.status !== ""; delay: 800 }
}
