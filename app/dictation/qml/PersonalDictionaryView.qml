import QtQuick
import QtQuick.Controls as Controls
import Corvana.UI
import Orbly.Dictation
import Orbly.App

// The "Personal Dictionary" window: the user's words, each switched on or off from its
// row, edited in the word sheet on a double click.
Rectangle {
    id: root
    objectName: "personalDictionaryView"

    property QtObject model: null

    Corvana.themed: true
    color: Corvana.colors.background
    implicitWidth: 460
    implicitHeight: 520

    ListView {
        id: list
        objectName: "dictionaryList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 4
        model: root.model ? root.model.entries : []
        delegate: DictionaryRow {
            width: list.width
            written: modelData.written
            spokenForms: modelData.spokenForms
            isEnabled: modelData.isEnabled
            onSetEnabled: function(enabled) { root.model.setEnabled(modelData.id, enabled) }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onDoubleTapped: root.model.edit(modelData.id)
            }
        }
    }

    DictionaryEntrySheet {
        anchors.fill: parent
        sheet: root.model ? root.model.sheet : null
    }
}
