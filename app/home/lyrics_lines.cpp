/*
 * Works out which two lyric lines belong to a moment of playback and redraws them when they are
 * due to change. A setter that brings a new value goes through rebuild, which draws at once and,
 * while playing outside a snapshot, notes the start uptime and arms the timer. Each shot then
 * draws again and arms the next. The timer only decides when to look: the lines come from the
 * clock and the stored position, so a late shot shows the line for its own time.
 */
#include "app/home/lyrics_lines.h"

#include "kit/foundation/clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace LyricsLines {

// Without the separator, "ab" with "c" and "a" with "bc" would share a key.
QString Moment::key() const { return current + QChar(0x1F) + next; }

QString Moment::shownCurrent() const { return current.isEmpty() ? QString(QChar(0x266A)) : current; }

Moment moment(const Lyrics& lyrics, const std::optional<PlaybackPosition>& position, double uptime) {
    double t = 0;
    if (position) {
        t = position->elapsed;
        const double since = uptime - position->sampledAt;
        // Sampled at uptime 100 with 10 s elapsed and still playing, uptime 103 gives 13 s. A
        // sample from the future adds nothing.
        if (position->isPlaying && since >= 0) {
            t += since;
        }
    }
    if (const auto* synced = std::get_if<SyncedLyrics>(&lyrics.value)) {
        double at = 0;
        if (position) {
            at = position->duration ? std::min(t, *position->duration) : t;
        }
        const auto i = synced->lineIndex(at);
        // Before the first timed line there is no current line, and the first one is announced as
        // next.
        if (!i) {
            return {QString(), synced->lines.isEmpty() ? QString() : synced->lines.front().text};
        }
        return {synced->lines[*i].text, *i + 1 < synced->lines.size() ? synced->lines[*i + 1].text : QString()};
    }
    const auto& plain = std::get<PlainLyrics>(lyrics.value);
    if (plain.lines.isEmpty()) {
        return {};
    }
    double progress = 0;
    if (position && position->duration) {
        // Plain lines have no times, so the place is the played share of the track: 50 s of 200 s
        // gives 0.25. Without a duration it stays at 0.
        progress = std::clamp(std::min(t, *position->duration) / *position->duration, 0.0, 1.0);
    }
    const qsizetype i = plain.lineIndex(progress);
    return {plain.lines[i], i + 1 < plain.lines.size() ? plain.lines[i + 1] : QString()};
}

}  // namespace LyricsLines

std::vector<double> LyricsSchedule::entries(double start) const {
    double p0 = position.elapsed;
    if (position.isPlaying) {
        const double since = start - position.sampledAt;
        if (std::isfinite(since) && since > 0) {
            p0 += since;
        }
    }
    if (position.duration) {
        p0 = std::min(p0, *position.duration);
    }
    std::vector<double> result{start};
    double cursor = p0;
    while (const auto t = lyrics.nextTime(cursor)) {
        // With 12 s played at start 102, a line at 15 s falls due at 102 + 3 + 0.02 = 105.02. The
        // 20 ms put the redraw past the line's time, not just before it.
        result.push_back(start + (*t - p0 + lateness));
        cursor = *t;
    }
    return result;
}

std::optional<double> LyricsSchedule::nextEntry(double start, double now) const {
    // An entry reached up to a microsecond ago (the sum of uptimes rounds) counts as passed.
    for (const double entry : entries(start)) {
        if (entry > now + 1e-6) {
            return entry;
        }
    }
    return std::nullopt;
}

LyricsLinesModel::LyricsLinesModel(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
    redraw_.setSingleShot(true);
    redraw_.setTimerType(Qt::PreciseTimer);
    connect(&redraw_, &QTimer::timeout, this, &LyricsLinesModel::redrawDue);
}

void LyricsLinesModel::setLyrics(const std::optional<Lyrics>& lyrics) {
    if (lyrics == lyrics_) {
        return;
    }
    lyrics_ = lyrics;
    rebuild();
}

void LyricsLinesModel::setPosition(const std::optional<PlaybackPosition>& position) {
    if (position == position_) {
        return;
    }
    position_ = position;
    rebuild();
}

void LyricsLinesModel::setSnapshotOffset(const std::optional<double>& offset) {
    if (offset == snapshotOffset_) {
        return;
    }
    snapshotOffset_ = offset;
    rebuild();
}

void LyricsLinesModel::rebuild() {
    redraw_.stop();
    // Cleared first, so a paused, position-less or snapshot state leaves no schedule for armNext
    // to follow.
    scheduleStart_.reset();
    draw();
    if (lyrics_ && position_ && position_->isPlaying && !snapshotOffset_) {
        scheduleStart_ = clock_.uptime();
        armNext();
    }
}

void LyricsLinesModel::draw() {
    LyricsLines::Moment moment;
    if (lyrics_) {
        moment = LyricsLines::moment(*lyrics_, position_, clock_.uptime() + snapshotOffset_.value_or(0));
    }
    if (moment != moment_) {
        moment_ = moment;
        emit changed();
    }
}

void LyricsLinesModel::armNext() {
    redraw_.stop();
    if (!scheduleStart_ || !lyrics_ || !position_) {
        return;
    }
    const auto* synced = std::get_if<SyncedLyrics>(&lyrics_->value);
    if (!synced) {
        redraw_.start(LyricsLines::plainIntervalMilliseconds);
        return;
    }
    const double now = clock_.uptime();
    const auto next = LyricsSchedule{*synced, *position_}.nextEntry(*scheduleStart_, now);
    if (!next) {
        return;
    }
    // Whole milliseconds, rounded up so the redraw never comes before the line; capped as
    // every timer interval is.
    const double ms = std::ceil((*next - now) * 1000 - 1e-6);
    // 20.4 ms becomes 21. The 1e-6 taken off beforehand keeps a rounding error such as
    // 1250.0000000002 from becoming 1251.
    redraw_.start(int(std::clamp(ms, 0.0, double(std::numeric_limits<int>::max() / 2))));
}

void LyricsLinesModel::redrawDue() {
    draw();
    armNext();
}

}  // namespace orbly
