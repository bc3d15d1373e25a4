#pragma once

#include "kit/media/lyrics.h"
#include "kit/media/playback_position.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace orbly {

class Clock;

// The two lyric lines the card shows at a moment: the current line and the next.
namespace LyricsLines {
struct Moment {
    QString current;
    QString next;
    // Current, U+001F, next: a new key moves the lines.
    QString key() const;
    // The current line, or the eighth note U+266A while there is none.
    QString shownCurrent() const;
    bool operator==(const Moment&) const = default;
};
// The lines at a system uptime.
Moment moment(const Lyrics& lyrics, const std::optional<PlaybackPosition>& position, double uptime);
// Plain lyrics redraw this often while playing.
inline constexpr int plainIntervalMilliseconds = 2000;
}  // namespace LyricsLines

// When synced lines redraw while playing: at the start and 20 ms after the start of each
// later line, measured from the position at the start.
struct LyricsSchedule {
    SyncedLyrics lyrics;
    PlaybackPosition position;

    static constexpr double lateness = 0.02;
    // Uptimes from `start`, which comes first.
    std::vector<double> entries(double start) const;
    // The first entry after `now`; none after the last line.
    std::optional<double> nextEntry(double start, double now) const;
};

// The lyric lines of the now-playing card: what they show now and one timer for the next
// change: a single shot at the next schedule entry for synced lyrics, every 2 s for plain
// ones, nothing while paused, without a position or while a snapshot is drawn (which
// shows the snapshot's moment). Main thread only.
class LyricsLinesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QString next READ next NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    // The current line itself (empty when none), the shown line's tooltip.
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
public:
    explicit LyricsLinesModel(const Clock& clock, QObject* parent = nullptr);

    void setLyrics(const std::optional<Lyrics>& lyrics);
    void setPosition(const std::optional<PlaybackPosition>& position);
    // The snapshot's moment as an offset from now in seconds; none outside snapshots.
    void setSnapshotOffset(const std::optional<double>& offset);

    LyricsLines::Moment moment() const { return moment_; }
    QString current() const { return moment_.shownCurrent(); }
    QString next() const { return moment_.next; }
    QString key() const { return moment_.key(); }
    QString tooltip() const { return moment_.current; }

    // For tests: the redraw timer and what it runs.
    const QTimer& redrawTimer() const { return redraw_; }
    void redrawDue();

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void draw();
    void armNext();

    const Clock& clock_;
    std::optional<Lyrics> lyrics_;
    std::optional<PlaybackPosition> position_;
    std::optional<double> snapshotOffset_;
    LyricsLines::Moment moment_;
    std::optional<double> scheduleStart_;
    QTimer redraw_;
};

}  // namespace orbly
