import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvana.UI

// The start confirmation: the reminder, the warning of a system-wide tap, the checkbox,
// the notice to paste into the call's chat, and Start. `learning` shows the facts instead
// and starts false each time the sheet is made.
ColumnLayout {
    id: view
    property QtObject card
    property bool contrast: false
    property bool learning: false
    readonly property color secondary: Qt.rgba(1, 1, 1, card.secondaryOpacity(contrast))
    readonly property color body: Qt.rgba(1, 1, 1, 0.88)

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        RedDot {
            objectName: "sheetDot"
        }
        Text {
            objectName: "sheetTitle"
            text: view.card.text("Transcribe this call?")
            textFormat: Text.PlainText
            font: CorvanaType.font("headline")
            color: "white"
        }
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "sheetCall"
            Layout.maximumWidth: 150
            text: view.card.formCallTitle
            textFormat: Text.PlainText
            font: CorvanaType.font("subheadline")
            color: view.secondary
            maximumLineCount: 1
            elide: Text.ElideRight
            Component.onCompleted: font.weight = Font.Medium
        }
    }

    CallTranscriptConsentFacts {
        objectName: "sheetFacts"
        Layout.fillWidth: true
        visible: view.learning
        card: view.card
        contrast: view.contrast
    }

    Text {
        objectName: "sheetReminder"
        Layout.fillWidth: true
        visible: !view.learning
        text: view.card.text("Laws on recording and transcribing calls vary by place, and many require everyone's consent. Tell everyone before you start.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: CorvanaType.font("subheadline")
        color: view.body
        Component.onCompleted: font.weight = Font.Medium
    }

    RowLayout {
        objectName: "sheetWarning"
        Layout.fillWidth: true
        visible: !view.learning && view.card.systemWide
        spacing: 6
        CorvanaSymbol {
            Layout.alignment: Qt.AlignTop
            name: "speaker.wave.2"
            pointSize: 11
            color: Qt.rgba(1.0, 0.62, 0.04, 1)
        }
        Text {
            objectName: "sheetWarningText"
            Layout.fillWidth: true
            text: view.card.text("Orbly couldn't find this call's audio on its own, so it will transcribe all sound this computer plays (except Orbly) until you stop.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: CorvanaType.font("subheadline")
            color: view.body
            Component.onCompleted: font.weight = Font.Medium
        }
    }

    T.CheckBox {
        id: check
        objectName: "sheetCheckbox"
        Layout.fillWidth: true
        visible: !view.learning
        // Shows the form; a click asks the controller, which stores the new value.
        checkable: false
        checked: view.card.acknowledged
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        spacing: 6
        text: view.card.text("I've told everyone on this call that I'm transcribing it.")
        onClicked: view.card.setAcknowledged(!checked)
        implicitWidth: leftPadding + implicitIndicatorWidth + spacing + implicitContentWidth
        implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
        leftPadding: 0
        indicator: Rectangle {
            implicitWidth: 14
            implicitHeight: 14
            y: check.topPadding + 2
            radius: 3
            color: check.checked ? Qt.rgba(69 / 255, 227 / 255, 211 / 255, 1) : Qt.rgba(1, 1, 1, check.hovered ? 0.16 : 0.09)
            border.width: check.checked ? 0 : 1
            border.color: Qt.rgba(1, 1, 1, 0.3)
            CorvanaSymbol {
                anchors.centerIn: parent
                visible: check.checked
                name: "checkmark"
                pointSize: 9
                color: "black"
            }
        }
        contentItem: Text {
            leftPadding: check.indicator.width + check.spacing
            text: check.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: CorvanaType.font("callout")
            color: "white"
            Component.onCompleted: font.weight = Font.Medium
        }
    }

    Rectangle {
        objectName: "sheetNoticeBox"
        Layout.fillWidth: true
        visible: !view.learning
        implicitHeight: notice.implicitHeight + 20
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.05)
        ColumnLayout {
            id: notice
            anchors.fill: parent
            anchors.margins: 10
            spacing: 4
            Text {
                objectName: "sheetNotice"
                Layout.fillWidth: true
                text: view.card.text("Heads up: I'm taking an on-device transcript of this call for my notes. Tell me if you'd rather I didn't.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: CorvanaType.font("subheadline")
                color: view.secondary
                Component.onCompleted: {
                    font.weight = Font.Medium
                    font.italic = true
                }
            }
            CardButton {
                objectName: "sheetCopyNotice"
                title: view.card.noticeButtonTitle
                symbol: view.card.noticeButtonSymbol
                onClicked: view.card.copyNotice()
            }
        }
    }

    Item {
        Layout.fillHeight: true
    }

    RowLayout {
        Layout.fillWidth: true
        T.AbstractButton {
            id: link
            objectName: "sheetLink"
            hoverEnabled: true
            focusPolicy: Qt.NoFocus
            text: view.card.linkTitle(view.learning)
            Accessible.name: text
            implicitWidth: linkText.implicitWidth
            implicitHeight: linkText.implicitHeight
            contentItem: Text {
                id: linkText
                text: link.text
                textFormat: Text.PlainText
                font: CorvanaType.font("subheadline")
                color: Qt.rgba(69 / 255, 227 / 255, 211 / 255, 1)
                Component.onCompleted: font.weight = Font.Medium
            }
            onClicked: view.learning = !view.learning
        }
        Item {
            Layout.fillWidth: true
        }
        CardButton {
            objectName: "sheetCancel"
            title: view.card.text("Cancel")
            onClicked: view.card.cancelStart()
        }
        CardButton {
            objectName: "sheetStart"
            title: view.card.text("Start")
            symbol: "record.circle"
            primary: true
            enabled: view.card.canStart
            opacity: view.card.startOpacity
            onClicked: view.card.confirmStart()
        }
    }
}
