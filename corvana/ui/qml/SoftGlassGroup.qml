import QtQuick

// Groups neighbouring glass panels. Without platform glass it is its content alone.
Item {
    id: root
    // Negative: the default spacing.
    property real spacing: -1
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        anchors.fill: parent
    }
}
