/*
 * Adds up scroll deltas until they amount to a swipe, and maps horizontal swipes to media
 * commands. A gesture starts from zero at began, grows through changed and is cleared at ended or
 * cancelled. After a swipe is reported, fired mutes the rest of the gesture. Events without a
 * phase have no end marker, so a swipe made of them resets the sums at once.
 */
#include "kit/notch/swipe_interpreter.h"

#include <cmath>

namespace orbly {

std::optional<SwipeDirection> SwipeInterpreter::feed(ScrollPhase phase, double deltaX, double deltaY) {
    switch (phase) {
    case ScrollPhase::momentum:
        return std::nullopt;
    case ScrollPhase::ended:
    case ScrollPhase::cancelled:
        reset();
        return std::nullopt;
    case ScrollPhase::began:
        reset();
        break;
    case ScrollPhase::changed:
    case ScrollPhase::none:
        break;
    }

    // A NaN or infinity added to the sums would spoil them until the next reset.
    if (!std::isfinite(deltaX) || !std::isfinite(deltaY) || fired) {
        return std::nullopt;
    }
    dx += deltaX;
    dy += deltaY;

    std::optional<SwipeDirection> result;
    // With threshold 50 and ratio 2, dx 60 and dy 20 give right, but dx 60 and dy 40 give nothing
    // yet, as 60 is below 80.
    if (std::abs(dx) >= threshold && std::abs(dx) >= std::abs(dy) * axisRatio) {
        result = dx > 0 ? SwipeDirection::right : SwipeDirection::left;
    } else if (std::abs(dy) >= threshold && std::abs(dy) >= std::abs(dx) * axisRatio) {
        result = dy > 0 ? SwipeDirection::down : SwipeDirection::up;
    }
    if (result) {
        if (phase == ScrollPhase::none) {
            reset();
        } else {
            fired = true;
        }
    }
    return result;
}

void SwipeInterpreter::reset() {
    dx = 0;
    dy = 0;
    fired = false;
}

QString toString(SwipeSeekMode mode) {
    return mode == SwipeSeekMode::seek ? QStringLiteral("seek") : QStringLiteral("tracks");
}

std::optional<SwipeSeekMode> swipeSeekModeFromString(QStringView text) {
    for (const SwipeSeekMode mode : allSwipeSeekModes) {
        if (text == toString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

std::optional<NowPlayingCommand> swipeSeekCommand(SwipeDirection direction, SwipeSeekMode mode) {
    const bool tracks = mode == SwipeSeekMode::tracks;
    switch (direction) {
    case SwipeDirection::left:
        // Left goes forward and right goes back, so the seconds have the opposite sign to dx.
        return tracks ? NowPlayingCommand::nextTrack() : NowPlayingCommand::seek(swipeSeekSeconds);
    case SwipeDirection::right:
        return tracks ? NowPlayingCommand::previousTrack() : NowPlayingCommand::seek(-swipeSeekSeconds);
    case SwipeDirection::up:
    case SwipeDirection::down:
        break;
    }
    return std::nullopt;
}

}  // namespace orbly
