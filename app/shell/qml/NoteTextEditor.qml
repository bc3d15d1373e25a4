import QtQuick
import QtQuick.Controls as Controls
import Orbly.Shell

// The plain-text editor of a note: task lines drawn as boxes that a click, Ctrl+Return or
// an accessibility action ticks, Return continuing a task list. The owner gives `text`
// and writes back what `textEdited` hands it.
Flickable {
    id: editor

    property string text
    property real fontSize: 13
    property real insetWidth: 8
    property real insetHeight: 8
    // A dark look and a white caret whatever the desktop's colours.
    property bool forceDark: true
    property bool focusOnAppear: false
    property string accessibilityLabel
    // Each new value asks for the keyboard.
    property int focusRequest: 0
    property color accent: NotchLook.accent
    // The most characters the text may hold (0: no limit); an edit past it is cut back and
    // `limitReached` tells the owner.
    property int maximumLength: 0
    readonly property alias textEdit: edit
    readonly property alias checklist: checklist
    readonly property color labelColor: forceDark ? "white" : "black"
    signal textEdited(string text)
    signal limitReached()

    // The Checklist buttons of the note views.
    function toggleChecklistLine() {
        checklist.toggleChecklistLine();
    }

    contentWidth: width
    contentHeight: edit.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

    function ensureVisible(rect) {
        if (contentY >= rect.y)
            contentY = rect.y;
        else if (contentY + height <= rect.y + rect.height)
            contentY = rect.y + rect.height - height;
    }

    // Declared before the text edit, so that it completes after it: the note's text then
    // reaches a text edit that lays it out once, at its width (not once more for an
    // implicit width first).
    ChecklistTextEditor {
        id: checklist
        objectName: "checklist"
        textEdit: edit
        text: editor.text
        fontSize: editor.fontSize
        textColor: editor.labelColor
        secondaryColor: Qt.rgba(editor.labelColor.r, editor.labelColor.g, editor.labelColor.b, 0.56)
        tertiaryColor: Qt.rgba(editor.labelColor.r, editor.labelColor.g, editor.labelColor.b, 0.32)
        accent: editor.accent
        focusOnAppear: editor.focusOnAppear
        focusRequest: editor.focusRequest
        accessibilityLabel: editor.accessibilityLabel
        maximumLength: editor.maximumLength
        viewportTop: editor.contentY
        viewportHeight: editor.height
        onTextEdited: function (text) { editor.textEdited(text); }
        onLimitReached: editor.limitReached()
    }

    TextEdit {
        id: edit
        objectName: "noteTextEdit"
        width: editor.width
        height: Math.max(implicitHeight, editor.height)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: true
        leftPadding: editor.insetWidth
        rightPadding: editor.insetWidth
        topPadding: editor.insetHeight
        bottomPadding: editor.insetHeight
        font.pointSize: editor.fontSize
        color: editor.labelColor
        selectionColor: Qt.rgba(editor.accent.r, editor.accent.g, editor.accent.b, 0.35)
        selectedTextColor: editor.labelColor
        Accessible.name: editor.accessibilityLabel
        // The caret a new text leaves (at its end) does not scroll: a note opens at its top.
        onCursorRectangleChanged: if (!checklist.applyingExternal) editor.ensureVisible(cursorRectangle)
    }
}
