/*
 * Collects the completions of pending camera starts and ends them together with one result, from a
 * running camera, an error or the time-out. All three go through `finish`, while `cancel` drops
 * them without a report. The generation number ties each time-out to the batch it was armed for.
 */
#include "platform/camera/camera_start_watch.h"

#include "platform/camera/camera_choice.h"

#include <QTimer>

namespace orbly::platform {

CameraStartWatch::CameraStartWatch(Schedule schedule) : schedule_(std::move(schedule)) {
    if (!schedule_) {
        schedule_ = [](double seconds, std::function<void()> task) {
            QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::CoarseTimer, std::move(task));
        };
    }
}

void CameraStartWatch::wait(CameraSession::Completion completion) {
    // Later starts share the first one's deadline: with starts at 0 and 3 seconds, both time out
    // at 5.
    const bool arm = state_->waiting.empty();
    state_->waiting.push_back(std::move(completion));
    if (arm) {
        schedule_(kCameraStartTimeout,
                  [weak = std::weak_ptr<State>(state_), generation = state_->generation] {
                      const auto state = weak.lock();
                      if (state && state->generation == generation) {
                          finish(*state, CameraSession::StartResult::failed(cameraInUseText()));
                      }
                  });
    }
}

void CameraStartWatch::active() { finish(*state_, CameraSession::StartResult::running()); }

void CameraStartWatch::error(const QString& text) { finish(*state_, startResultForError(text)); }

void CameraStartWatch::cancel() {
    ++state_->generation;
    state_->waiting.clear();
}

void CameraStartWatch::finish(State& state, const CameraSession::StartResult& result) {
    if (state.waiting.empty()) {
        return;
    }
    ++state.generation;
    // Taken out before any completion runs, so a completion that calls `wait` begins a new batch
    // with its own time-out.
    auto waiting = std::move(state.waiting);
    state.waiting.clear();
    for (auto& completion : waiting) {
        if (completion) {
            completion(result);
        }
    }
}

}  // namespace orbly::platform
