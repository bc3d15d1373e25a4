import QtQuick
import Corvana.UI

// The live statistics: CPU with its recent history, memory, network rates and free disk
// space. Everything shown is computed by the statistics model.
Column {
    id: root
    // The card model; its `stats` is the statistics model.
    property QtObject model
    readonly property QtObject stats: root.model ? root.model.stats : null
    signal close()

    spacing: 10

    function reweighted(f, weight) {
        const spec = {family: f.family, weight: weight}
        if (f.pointSize > 0)
            spec.pointSize = f.pointSize
        else
            spec.pixelSize = f.pixelSize
        return Qt.font(spec)
    }

    CardHeader {
        objectName: "statsCardHeader"
        width: root.width
        symbol: "gauge.with.dots.needle.50percent"
        title: root.stats.title
        trailing: root.stats.trailing
        tones: root.model
        onClose: root.close()
    }
    StatsRow {
        objectName: "statsCpuRow"
        width: root.width
        row: root.stats.cpu
        tones: root.model
    }
    Sparkline {
        objectName: "statsSparkline"
        width: root.width
        height: 18
        stats: root.stats
    }
    StatsRow {
        objectName: "statsMemoryRow"
        width: root.width
        row: root.stats.memory
        tones: root.model
    }
    Item {
        id: network
        objectName: "statsNetworkLine"
        width: root.width
        implicitHeight: Math.max(networkTitle.implicitHeight, rates.implicitHeight)
        height: implicitHeight
        readonly property font lineFont: root.reweighted(CorvanaType.font("subheadline", 1, true), Font.Medium)

        Text {
            id: networkTitle
            anchors.verticalCenter: parent.verticalCenter
            text: root.stats.network.title
            textFormat: Text.PlainText
            font: network.lineFont
            color: Qt.rgba(1, 1, 1, root.model.primaryTone)
        }
        Row {
            id: rates
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            CompactLabel {
                objectName: "statsDownload"
                symbol: "arrow.down"
                title: root.stats.network.download
                font: network.lineFont
                tones: root.model
                Accessible.role: Accessible.StaticText
                Accessible.name: root.stats.network.downloadLabel
            }
            CompactLabel {
                objectName: "statsUpload"
                symbol: "arrow.up"
                title: root.stats.network.upload
                font: network.lineFont
                tones: root.model
                Accessible.role: Accessible.StaticText
                Accessible.name: root.stats.network.uploadLabel
            }
        }
    }
    StatsRow {
        objectName: "statsDiskRow"
        width: root.width
        row: root.stats.disk
        tones: root.model
    }
}
