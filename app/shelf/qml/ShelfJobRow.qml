import QtQuick
import QtQuick.Layouts
import Corvana.UI
import Orbly.Shell
import Orbly.Shelf

// One running job at the foot of the quick-actions column: the action and the job's title,
// the percentage once it shows progress, a cancel button and a bar.
ColumnLayout {
    id: root
    objectName: "shelfJobRow"
    property QtObject job: null
    property string title: ""
    property string cancelLabel: ""
    readonly property bool showsProgress: job !== null && job.showsProgress
    readonly property color secondary: Qt.rgba(1, 1, 1, ShelfLook.secondaryOpacity(NotchLook.increaseContrast))
    signal cancel()

    spacing: 3

    RowLayout {
        Layout.fillWidth: true
        spacing: 5
        CorvanaText {
            id: titleText
            objectName: "jobRowTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            Layout.minimumWidth: 2
            style: "caption"
            color: root.secondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
            text: root.title
            HoverHandler { id: titleHover }
            CorvanaToolTip { text: root.title; shown: titleHover.hovered }
        }
        CorvanaText {
            objectName: "jobRowPercent"
            visible: root.showsProgress
            style: "footnote"
            tabularDigits: true
            color: root.secondary
            text: root.job ? ShelfLook.percentText(root.job.progress) : ""
        }
        CorvanaSymbol {
            objectName: "jobRowCancel"
            name: "xmark.circle.fill"
            pointSize: 11
            color: root.secondary
            Accessible.ignored: false
            Accessible.role: Accessible.Button
            Accessible.name: root.cancelLabel
            Accessible.onPressAction: root.cancel()
            HoverHandler { id: cancelHover }
            CorvanaToolTip { text: CorvanaKit.localized("Cancel"); shown: cancelHover.hovered }
            TapHandler { onTapped: root.cancel() }
        }
    }
    ShelfProgressBar {
        objectName: "jobRowBar"
        Layout.fillWidth: true
        indeterminate: !root.showsProgress
        value: root.job ? ShelfLook.clampedProgress(root.job.progress) : 0
    }
}
