/*
 * Turns a sampled playback position and pointer drags into the fraction and texts a scrub bar
 * shows, and into the commands it sends. The free functions do the arithmetic without state; the
 * model holds the last position and an optional drag, and passes both through them on each read.
 * Nothing shown is cached: every change, and each timer tick, emits changed() so that QML reads
 * the values again against the clock.
 */
#include "app/home/scrub_bar.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace ScrubBar {

// With duration 200, elapsed 40 and a sample taken 10 s ago, a playing track gives 50 / 200 =
// 0.25; a paused one stays at 40 / 200 = 0.2.
std::optional<double> playedFraction(const std::optional<PlaybackPosition>& position, double now) {
    if (!position || !position->duration) {
        return std::nullopt;
    }
    const double duration = *position->duration;
    double advance = position->isPlaying ? now - position->sampledAt : 0;
    // A clock reading before the sample, or a non-finite one, must not move the playhead
    // backwards.
    if (!std::isfinite(advance) || advance < 0) {
        advance = 0;
    }
    const double fraction = std::min(duration, position->elapsed + advance) / duration;
    // Written as a negation so that NaN lands here too: a duration of 0 with elapsed 0 divides 0
    // by 0 and shows 0.
    if (!(fraction > 0)) {
        return 0.0;
    }
    return std::min(fraction, 1.0);
}

double dragFraction(double x, double width) {
    const double fraction = width > 1 ? x / width : x;
    if (fraction <= 0) {
        return 0;
    }
    if (fraction > 1) {
        return 1;
    }
    return fraction;
}

Texts texts(double fraction, double duration) {
    // Fraction 0.25 of 200 s gives 50 elapsed and 150 remaining.
    const double elapsed = fraction * duration;
    return {PlaybackPosition::timeText(elapsed), PlaybackPosition::timeText(std::max(0.0, duration - elapsed))};
}

std::optional<NowPlayingCommand> release(double fraction, const std::optional<double>& duration) {
    // A NaN pointer passes through dragFraction's comparisons unchanged and is stopped here.
    if (!duration || !std::isfinite(fraction)) {
        return std::nullopt;
    }
    return NowPlayingCommand::setPosition(fraction * *duration);
}

QString accessibleValue(double fraction, double duration) {
    return L10n::format(QStringLiteral("%@ of %@"),
                        {PlaybackPosition::timeText(fraction * duration), PlaybackPosition::timeText(duration)});
}

}  // namespace ScrubBar

ScrubBarModel::ScrubBarModel(const Clock& clock, Send send, QObject* parent)
    : QObject(parent), clock_(clock), send_(std::move(send)) {
    tick_.setInterval(tickMilliseconds);
    tick_.setTimerType(Qt::CoarseTimer);
    connect(&tick_, &QTimer::timeout, this, &ScrubBarModel::tick);
}

void ScrubBarModel::setPosition(const std::optional<PlaybackPosition>& position) {
    if (position == position_) {
        return;
    }
    position_ = position;
    updateTimer();
    emit changed();
}

void ScrubBarModel::setSnapshot(bool snapshot) {
    if (snapshot == snapshot_) {
        return;
    }
    snapshot_ = snapshot;
    updateTimer();
    emit changed();
}

void ScrubBarModel::updateTimer() {
    const bool ticks = position_ && position_->duration && position_->isPlaying && !snapshot_;
    if (!ticks) {
        // Starting only an inactive timer keeps the tick's rhythm; start() on a running one would
        // begin its second anew at every position update.
        tick_.stop();
    } else if (!tick_.isActive()) {
        tick_.start();
    }
}

bool ScrubBarModel::hasDuration() const { return position_ && position_->duration; }

double ScrubBarModel::fraction() const {
    // The drag wins over playback, so the texts built from this fraction follow the pointer too.
    if (dragFraction_) {
        return *dragFraction_;
    }
    return ScrubBar::playedFraction(position_, clock_.uptime()).value_or(0);
}

std::optional<ScrubBar::Texts> ScrubBarModel::shownTexts() const {
    if (!hasDuration()) {
        return std::nullopt;
    }
    return ScrubBar::texts(fraction(), *position_->duration);
}

QString ScrubBarModel::elapsedText() const {
    const auto texts = shownTexts();
    return texts ? texts->elapsed : QString();
}

QString ScrubBarModel::remainingText() const {
    const auto texts = shownTexts();
    return texts ? texts->remaining : QString();
}

QString ScrubBarModel::accessibleValue() const {
    return hasDuration() ? ScrubBar::accessibleValue(fraction(), *position_->duration) : QString();
}

void ScrubBarModel::dragTo(double x, double width) {
    if (!hasDuration()) {
        return;
    }
    dragFraction_ = ScrubBar::dragFraction(x, width);
    emit changed();
}

void ScrubBarModel::release(double x, double width) {
    // Computed from the release point itself, not from the last dragTo. The drag ends even when no
    // command results.
    const double fraction = ScrubBar::dragFraction(x, width);
    if (const auto command = ScrubBar::release(fraction, position_ ? position_->duration : std::nullopt)) {
        send_(*command);
    }
    dragFraction_.reset();
    emit changed();
}

void ScrubBarModel::cancelDrag() {
    dragFraction_.reset();
    emit changed();
}

void ScrubBarModel::increment() {
    if (hasDuration()) {
        send_(NowPlayingCommand::seek(10));
    }
}

void ScrubBarModel::decrement() {
    if (hasDuration()) {
        send_(NowPlayingCommand::seek(-10));
    }
}

}  // namespace orbly
