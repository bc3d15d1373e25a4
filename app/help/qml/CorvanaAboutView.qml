import QtQuick
import QtQuick.Layouts
import Corvana.UI

// The About window's content: icon, name, description, version, the short Help links, the
// rights notice when the build has one and the licence. Fixed width, as high as its
// content; Escape and Ctrl+W close the window.
Rectangle {
    id: root
    objectName: "aboutView"
    required property QtObject model

    width: 340
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 2 * 28
    height: implicitHeight
    color: Corvana.colors.background

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: parent.width - 2 * 28
        spacing: 10

        Image {
            objectName: "appIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 96
            Layout.preferredHeight: 96
            source: root.model.iconSource
            sourceSize: Qt.size(192, 192)
            smooth: true
            mipmap: true
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
        CorvanaText {
            objectName: "appName"
            Layout.alignment: Qt.AlignHCenter
            style: "title"
            weight: Font.DemiBold
            text: root.model.appName
        }
        CorvanaText {
            objectName: "descriptor"
            Layout.alignment: Qt.AlignHCenter
            color: Corvana.colors.textSecondary
            text: root.model.descriptor
        }
        TextEdit {
            objectName: "versionLine"
            Layout.alignment: Qt.AlignHCenter
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            font: CorvanaType.font("monoSmall", 1, false)
            color: Corvana.colors.textSecondary
            text: root.model.versionLine
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: 1
            color: Corvana.colors.separator
        }
        Row {
            objectName: "linksRow"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Repeater {
                model: root.model.links
                delegate: CorvanaText {
                    required property var modelData
                    objectName: "link_" + modelData.title
                    style: "footnote"
                    color: linkArea.containsMouse ? Corvana.colors.accent : Corvana.colors.textSecondary
                    text: modelData.title
                    Accessible.role: Accessible.Link
                    Accessible.name: modelData.title
                    Accessible.onPressAction: root.model.open(modelData.url)
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.model.open(parent.modelData.url)
                    }
                }
            }
        }
        CorvanaText {
            objectName: "copyright"
            visible: root.model.hasCopyright
            Layout.fillWidth: true
            style: "caption"
            color: Corvana.colors.textTertiary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.model.copyright
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CorvanaText {
            objectName: "licenseLink"
            Layout.alignment: Qt.AlignHCenter
            style: "caption"
            color: licenseArea.containsMouse ? Corvana.colors.accent : Corvana.colors.textSecondary
            text: root.model.licenseTitle
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: root.model.open(root.model.licenseURL)
            MouseArea {
                id: licenseArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.open(root.model.licenseURL)
            }
        }
    }

    Shortcut {
        sequences: ["Escape", "Ctrl+W"]
        onActivated: if (root.Window.window) root.Window.window.close()
    }
}
