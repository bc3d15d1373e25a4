import QtQuick
import Corvana.UI
import Orbly.Transcripts

// The transcript peek's icon: recording, or the saved checkmark.
CorvanaSymbol {
    id: root
    objectName: "callTranscriptPeekIcon"
    property var activity
    readonly property var model: CallTranscriptViews.peekIconOf(root.activity)
    name: model.symbol || ""
    pointSize: 13
    color: model.color || "white"
    Accessible.ignored: true
}
