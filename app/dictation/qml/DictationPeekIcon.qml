import QtQuick
import Corvana.UI
import Orbly.Shell
import Orbly.Dictation

// The peek's icon for the run's phase or failure.
CorvanaSymbol {
    id: root
    objectName: "dictationPeekIcon"
    property var activity
    readonly property var model: DictationViews.peekIconOf(root.activity, NotchLook.increaseContrast)
    name: model.symbol || ""
    pointSize: 13
    color: model.color || NotchLook.white
    Accessible.ignored: true
}
