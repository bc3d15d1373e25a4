import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Home

// Hour and minute over the weekday, month and day, trailing-aligned; the time shrinks to
// 70 % and the date to 85 % before they are cut at the end.
Column {
    id: clock
    objectName: "clockView"
    property alias model: clockModel
    readonly property bool highContrast: NotchLook.highContrast(Corvana.increasedContrast)
    readonly property font timeFont: {
        const f = CorvanaType.font("numeral", 15 / 11, true)
        f.weight = Font.Medium
        return f
    }
    readonly property font dateFont: CorvanaType.font("subheadline")

    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: clockModel.accessibleText

    ClockModel { id: clockModel }

    Text {
        objectName: "clockTime"
        width: clock.width
        horizontalAlignment: Text.AlignRight
        text: clockModel.time
        textFormat: Text.PlainText
        color: "white"
        font: clock.timeFont
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(1, Math.floor(clock.timeFont.pixelSize * 0.7))
        Accessible.ignored: true
    }
    Text {
        objectName: "clockDate"
        width: clock.width
        horizontalAlignment: Text.AlignRight
        text: clockModel.date
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, clock.highContrast ? 0.8 : 0.56)
        font: clock.dateFont
        maximumLineCount: 1
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: Math.max(1, Math.floor(clock.dateFont.pixelSize * 0.85))
        Accessible.ignored: true
    }
}
