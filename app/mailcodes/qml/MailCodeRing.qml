import QtQuick

// The countdown ring: a faint full circle with the remaining share on top, from twelve
// o'clock, in the colour the model picks.
Canvas {
    id: root
    property real fraction: 1
    property color tint: "white"
    implicitWidth: 11
    implicitHeight: 11
    Accessible.ignored: true

    onFractionChanged: requestPaint()
    onTintChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = (width - 1.6) / 2
        const cx = width / 2
        const cy = height / 2
        ctx.lineWidth = 1.6
        ctx.lineCap = "butt"
        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.18)
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.stroke()
        const share = Math.max(0, Math.min(1, fraction))
        if (share <= 0)
            return
        ctx.lineCap = "round"
        ctx.strokeStyle = tint
        ctx.beginPath()
        ctx.arc(cx, cy, r, -Math.PI / 2, -Math.PI / 2 + share * 2 * Math.PI)
        ctx.stroke()
    }
}
