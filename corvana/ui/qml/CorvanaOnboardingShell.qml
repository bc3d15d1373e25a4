import QtQuick
import QtQuick.Layouts
import Corvana.UI

// The welcome window's paged frame: one page at a time sliding in as it fades in, a footer
// with the page dots and Back / Continue (or the finish button), and the arrows, Return and
// Escape. Every decision comes from CorvanaOnboardingShellState; the page lives with the
// creator, who gets `pageChangeRequested` and sets `page`.
Item {
    id: shell

    property int page: 0
    property int pageCount: 1
    property string finishTitle: ""
    property bool continueIsPrimary: true
    // Without a dismiss handler Escape finishes.
    property bool hasDismiss: false
    // function (pageIndex) → Component of that page.
    property var content: null

    signal pageChangeRequested(int page)
    signal finished()
    signal dismissed()

    readonly property var theme: CorvanaOnboarding.theme
    readonly property alias decisions: decisions
    readonly property Item currentPageItem: pageArea.front.item

    CorvanaOnboardingShellState {
        id: decisions
        page: shell.page
        pageCount: shell.pageCount
        continueIsPrimary: shell.continueIsPrimary
        reduceMotion: shell.Corvana.reduceMotion
        hasDismiss: shell.hasDismiss
        onPageRequested: (page) => shell.pageChangeRequested(page)
        onFinishRequested: shell.finished()
        onDismissRequested: shell.dismissed()
    }

    function press(key) {
        decisions.perform(decisions.keyAction(key))
    }

    Rectangle {
        objectName: "shellBackground"
        anchors.fill: parent
        color: (Corvana.colors.revision, shell.theme.background, shell.theme.color("background", shell))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: pageArea
            objectName: "pageArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Two slots: the entering page slides and fades in while the leaving one only
            // fades out, then lets go of its page.
            Loader {
                id: slotA
                objectName: "pageSlotA"
                y: 28
                width: pageArea.width - 80
                height: pageArea.height - 28
            }
            Loader {
                id: slotB
                objectName: "pageSlotB"
                y: 28
                width: pageArea.width - 80
                height: pageArea.height - 28
            }

            property Loader front: slotA
            property int shownIndex: -1
            readonly property int pageIndex: decisions.currentPage

            // Shows the current page; a change of page animates, the first showing does not.
            function sync() {
                const component = shell.content ? shell.content(pageIndex) : null
                if (shownIndex === pageIndex && front.sourceComponent === component)
                    return
                const animated = shownIndex !== -1 && shownIndex !== pageIndex
                shownIndex = pageIndex
                const entering = animated ? (front === slotA ? slotB : slotA) : front
                const leaving = front
                entering.sourceComponent = component
                entering.z = 1
                leaving.z = 0
                front = entering
                if (!animated) {
                    entering.x = 40
                    entering.opacity = 1
                    return
                }
                enter.target = entering
                leave.target = leaving
                enter.restart()
                leave.restart()
            }
            onPageIndexChanged: sync()
            Connections {
                target: shell
                function onContentChanged() { pageArea.sync() }
            }
            Component.onCompleted: sync()

            ParallelAnimation {
                id: enter
                property Item target
                NumberAnimation {
                    target: enter.target
                    property: "x"
                    from: 40 + decisions.insertionOffset
                    to: 40
                    duration: decisions.transitionDuration
                    easing: decisions.transitionEasing
                }
                NumberAnimation {
                    target: enter.target
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: decisions.transitionDuration
                    easing: decisions.transitionEasing
                }
            }
            SequentialAnimation {
                id: leave
                property Loader target
                NumberAnimation {
                    target: leave.target
                    property: "opacity"
                    to: 0
                    duration: decisions.transitionDuration
                    easing: decisions.transitionEasing
                }
                ScriptAction {
                    script: if (leave.target !== pageArea.front) leave.target.sourceComponent = null
                }
            }
        }

        OnboardingSeparator { Layout.fillWidth: true }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            spacing: 10

            Row {
                objectName: "pageDots"
                spacing: 7
                Layout.alignment: Qt.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: decisions.positionLabel
                Repeater {
                    model: decisions.dotCount
                    Rectangle {
                        required property int index
                        width: 7
                        height: 7
                        radius: 3.5
                        color: (Corvana.colors.revision, shell.theme.currentDot, shell.theme.otherDot,
                                shell.theme.color(index === decisions.currentPage ? "currentDot" : "otherDot", shell))
                        Accessible.ignored: true
                    }
                }
            }

            Item { Layout.fillWidth: true }

            OnboardingButton {
                objectName: "backButton"
                visible: decisions.showsBack
                primary: false
                text: CorvanaKit.localized("Back")
                onClicked: decisions.perform("back")
            }
            OnboardingButton {
                objectName: decisions.showsFinish ? "finishButton" : "continueButton"
                primary: decisions.showsFinish || decisions.continuePrimary
                text: decisions.showsFinish ? shell.finishTitle : CorvanaKit.localized("Continue")
                onClicked: decisions.perform(decisions.showsFinish ? "finish" : "next")
            }
        }
    }

    // The keys of the window: the default button (Return), the arrows and Escape, each
    // enabled only while its action does something.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: shell.press("return")
    }
    Shortcut {
        sequence: "Left"
        enabled: decisions.showsBack
        onActivated: shell.press("left")
    }
    Shortcut {
        sequence: "Right"
        enabled: !decisions.showsFinish
        onActivated: shell.press("right")
    }
    Shortcut {
        sequence: "Escape"
        onActivated: shell.press("escape")
    }
}
