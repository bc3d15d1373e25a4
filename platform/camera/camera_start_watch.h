#pragma once

#include "platform/camera/camera_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orbly::platform {

// A camera start is asynchronous: the starts waiting on it end when the camera runs, when
// it fails, or after kCameraStartTimeout seconds, whichever comes first, each exactly
// once. Main thread only.
class CameraStartWatch {
public:
    // Runs the task `seconds` from now on the main thread.
    using Schedule = std::function<void(double seconds, std::function<void()> task)>;

    // The default schedules a single-shot QTimer.
    explicit CameraStartWatch(Schedule schedule = {});

    // Adds a start to wait for; the first one arms the time-out.
    void wait(CameraSession::Completion completion);
    bool waiting() const { return !state_->waiting.empty(); }

    // The camera runs: every waiting start reports running.
    void active();
    // The camera failed: every waiting start reports the failure (startResultForError).
    void error(const QString& text);
    // The session was stopped: the waiting starts are dropped, unreported, and a time-out
    // armed for them does nothing.
    void cancel();

    struct State {
        std::vector<CameraSession::Completion> waiting;
        // Moves on whenever the waiting starts end, so that an older time-out finds it
        // changed.
        std::uint64_t generation = 0;
    };

private:
    static void finish(State& state, const CameraSession::StartResult& result);

    Schedule schedule_;
    // A time-out still armed when the watch goes holds it weakly.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orbly::platform
