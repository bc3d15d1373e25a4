#pragma once

#include "kit/media/now_playing_command.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

enum class SwipeDirection { left, right, up, down };

// The gesture phase of a scroll event; `none` for wheels without phases, `momentum` for
// the coasting after the fingers lifted.
enum class ScrollPhase { began, changed, ended, cancelled, momentum, none };

// Recognises one two-finger swipe per scroll gesture. Deltas come normalised: positive dx
// is a move to the right, positive dy a move down.
struct SwipeInterpreter {
    double threshold = 0;  // points a swipe must cover
    double axisRatio = 0;  // how much the dominant axis must exceed the other
    double dx = 0;
    double dy = 0;
    bool fired = false;

    SwipeInterpreter(double threshold, double axisRatio) : threshold(threshold), axisRatio(axisRatio) {}

    // The swipe this event completes, if any. A gesture swipes at most once; a wheel
    // without phases may swipe again with its next burst.
    std::optional<SwipeDirection> feed(ScrollPhase phase, double deltaX, double deltaY);
    void reset();

    bool operator==(const SwipeInterpreter&) const = default;
};

// What a horizontal swipe does to the playing media.
enum class SwipeSeekMode { tracks, seek };

inline constexpr std::array<SwipeSeekMode, 2> allSwipeSeekModes{SwipeSeekMode::tracks, SwipeSeekMode::seek};
// The jump of the seek mode, in seconds.
inline constexpr double swipeSeekSeconds = 10;

QString toString(SwipeSeekMode mode);
// "tracks" or "seek", exactly; anything else is no mode.
std::optional<SwipeSeekMode> swipeSeekModeFromString(QStringView text);
// The media command for a swipe; vertical swipes give none.
std::optional<NowPlayingCommand> swipeSeekCommand(SwipeDirection direction, SwipeSeekMode mode);

}  // namespace orbly
