import QtQuick
import Orbly.Shell
import Orbly.Calls
import Orbly.App

// The call note's Markdown editor: the shell's note editor with the note's styling, bullet
// lists continued on Return, and the text view the controller edits through `ui.editor`.
NoteTextEditor {
    id: editor

    // The panel's CallNotesUIModel.
    property QtObject ui

    fontSize: 13
    insetWidth: 12
    insetHeight: 10
    forceDark: true
    text: ui ? ui.text : ""
    onTextEdited: function (value) { if (ui) ui.text = value; }

    CallNoteEditorCore {
        objectName: "callNoteEditorCore"
        textEdit: editor.textEdit
        checklist: editor.checklist
        model: editor.ui
        fontSize: editor.fontSize
        accent: editor.accent
    }
}
