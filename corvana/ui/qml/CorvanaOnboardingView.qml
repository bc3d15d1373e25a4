import QtQuick
import QtQuick.Layouts
import Corvana.UI

// The welcome window's content: the welcome page with the app's highlights, the
// permissions with their live status, and the closing page, in the onboarding shell.
Item {
    id: view

    // The CorvanaOnboardingModel: page and permission rows.
    property var model: null
    // What the app says (CorvanaOnboardingContent's map).
    property var content: ({})
    // The finish button, Return on the last page and Escape.
    signal finish()

    readonly property var theme: CorvanaOnboarding.theme
    readonly property alias shell: shell

    width: 640
    height: 480

    CorvanaOnboardingShell {
        id: shell
        objectName: "onboardingShell"
        anchors.fill: parent
        page: view.model ? view.model.page : 0
        pageCount: view.model ? view.model.pageCount : 3
        finishTitle: CorvanaKit.localizedFormat("Start Using %@", [view.content.appName || ""])
        continueIsPrimary: view.model ? view.model.continueIsPrimary : true
        content: function (index) {
            return index === 0 ? welcomePage : index === 1 ? permissionsPage : finalPage
        }
        onPageChangeRequested: (page) => { if (view.model) view.model.page = page }
        onFinished: view.finish()
    }

    Component {
        id: welcomePage
        ColumnLayout {
            objectName: "welcomePage"
            spacing: 14

            Item {
                objectName: "welcomeHeader"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: illustration.active ? illustration.implicitWidth : 96
                implicitHeight: illustration.active ? illustration.implicitHeight : 96
                Accessible.ignored: true
                Loader {
                    id: illustration
                    objectName: "illustration"
                    active: !!view.content.illustration
                    sourceComponent: view.content.illustration || null
                }
                CorvanaOnboardingAppIcon {
                    objectName: "appIcon"
                    visible: !illustration.active
                    width: 96
                    height: 96
                }
            }
            Text {
                objectName: "welcomeTitle"
                text: CorvanaKit.localizedFormat("Welcome to %@", [view.content.appName || ""])
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(26, "semibold")
                color: Corvana.colors.text
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "tagline"
                text: view.content.tagline || ""
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(15)
                color: (Corvana.colors.revision, view.theme.secondaryText, view.theme.color("secondaryText", view))
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            ColumnLayout {
                objectName: "highlights"
                spacing: 12
                Layout.topMargin: 10
                Layout.maximumWidth: 440
                Layout.alignment: Qt.AlignHCenter
                Repeater {
                    model: view.content.highlights || []
                    RowLayout {
                        required property var modelData
                        objectName: "highlight"
                        spacing: 12
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.text
                        OnboardingIcon {
                            systemImage: modelData.systemImage
                            pointSize: 15
                            size: 28
                            Layout.alignment: view.theme.hasIconTile ? Qt.AlignVCenter : Qt.AlignTop
                        }
                        Text {
                            objectName: "highlightText"
                            text: modelData.text
                            textFormat: Text.PlainText
                            font: CorvanaType.systemFont(13)
                            color: Corvana.colors.text
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                            Layout.alignment: view.theme.hasIconTile ? Qt.AlignVCenter : Qt.AlignTop
                            Layout.topMargin: view.theme.hasIconTile ? 0 : 5
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }
        }
    }

    Component {
        id: permissionsPage
        ColumnLayout {
            objectName: "permissionsPage"
            spacing: 14

            Text {
                objectName: "permissionsTitle"
                text: CorvanaKit.localized("Permissions")
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(20, "semibold")
                color: Corvana.colors.text
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "permissionsIntro"
                text: view.content.permissionsIntro || ""
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(13)
                color: (Corvana.colors.revision, view.theme.secondaryText, view.theme.color("secondaryText", view))
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "permissionsCard"
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                radius: view.theme.cardRadius
                color: (Corvana.colors.revision, view.theme.cardFill, view.theme.color("cardFill", view))
                border.color: (Corvana.colors.revision, view.theme.cardBorder, view.theme.color("cardBorder", view))
                border.width: view.theme.hairline
                ColumnLayout {
                    id: rows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    Repeater {
                        model: view.model ? view.model.permissions : []
                        ColumnLayout {
                            required property var modelData
                            required property int index
                            spacing: 0
                            Layout.fillWidth: true
                            OnboardingSeparator { visible: index > 0; Layout.fillWidth: true }
                            PermissionRow {
                                objectName: "permissionRow"
                                permission: modelData
                                model: view.model
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "tip"
                visible: view.content.tip !== undefined
                spacing: 8
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: view.content.tip || ""
                CorvanaSymbol {
                    name: "lightbulb"
                    pointSize: 12
                    color: (Corvana.colors.revision, view.theme.tipIcon, view.theme.color("tipIcon", view))
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    text: view.content.tip || ""
                    textFormat: Text.PlainText
                    font: CorvanaType.systemFont(12)
                    color: (Corvana.colors.revision, view.theme.secondaryText, view.theme.color("secondaryText", view))
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }
        }
    }

    Component {
        id: finalPage
        ColumnLayout {
            objectName: "finalPage"
            spacing: 14

            Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }
            CorvanaSymbol {
                objectName: "finalSymbol"
                name: view.content.finalSymbol || ""
                pointSize: 54
                font.weight: Font.Light
                color: (Corvana.colors.revision, view.theme.icon, view.theme.accent, view.theme.color("icon", view))
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                objectName: "finalTitle"
                text: view.content.finalTitle || ""
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(26, "semibold")
                color: Corvana.colors.text
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "finalMessage"
                text: view.content.finalMessage || ""
                textFormat: Text.PlainText
                font: CorvanaType.systemFont(15)
                color: (Corvana.colors.revision, view.theme.secondaryText, view.theme.color("secondaryText", view))
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.maximumWidth: 440
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
            }
            Loader {
                objectName: "finalPageAccessory"
                active: !!view.content.finalPageAccessory
                sourceComponent: view.content.finalPageAccessory || null
                Layout.topMargin: 16
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 0 }
        }
    }
}
