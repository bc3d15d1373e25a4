// The features' reports: their live activities go on the board, their peeks through the
// centre; a call transcript's activity keeps the notch on screen.
#include "app/shell/notch_controller.h"

namespace orbly {

void NotchController::setActivity(ActivitySource source, const std::optional<LiveActivity>& activity) {
    if (services_.center && services_.center->setBoardActivity(activity, source)) {
        services_.center->publishEars();
    }
    if (source == ActivitySource::callTranscript) {
        const bool shown = activity.has_value();
        if (shown != transcriptIndicatorShown_) {
            transcriptIndicatorShown_ = shown;
            checkFullScreen();
        }
    }
}

void NotchController::peek(const LiveActivity& activity, std::optional<double> seconds) {
    const double duration = seconds.value_or(activity.peekDuration());
    if (services_.center && services_.center->isSourceEnabled(activity.source()) && services_.center->onPeek) {
        services_.center->onPeek(activity, duration);
    }
}

}  // namespace orbly
