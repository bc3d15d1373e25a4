/*
 * Keeps a table of cameras and two tables of observer callbacks in one shared state. Changing a
 * camera updates its entry under the mutex, then runs copies of the matching callbacks with the
 * mutex released. An observation removes its own callback when destroyed; it holds the state
 * weakly, so it may outlive the devices object.
 */
#include "platform/camera/fake_capture_devices.h"

namespace orbly::platform {

struct FakeCaptureDevices::State {
    mutable std::mutex mutex;  // the camera table is read on the monitor's queue
    std::map<std::string, bool> cameras;
    // Camera name and callback by observation id. Unlike the camera table, both observer maps are
    // used without the mutex, so observations are made, dropped and run on one thread.
    std::map<int, std::pair<std::string, std::function<void()>>> inUse;
    std::map<int, std::pair<std::function<void()>, std::function<void()>>> connections;
    // One counter serves both maps and ids are not used twice, so an observation can erase just
    // its own entry.
    int next = 1;
};

namespace {

class FakeObservation final : public CaptureDevices::Observation {
public:
    FakeObservation(std::weak_ptr<FakeCaptureDevices::State> state, int id, bool connection)
        : state_(std::move(state)), id_(id), connection_(connection) {}
    ~FakeObservation() override {
        if (auto state = state_.lock()) {
            connection_ ? state->connections.erase(id_) : state->inUse.erase(id_);
        }
    }

private:
    std::weak_ptr<FakeCaptureDevices::State> state_;
    int id_;
    bool connection_;
};

}  // namespace

FakeCaptureDevices::FakeCaptureDevices() : state_(std::make_shared<State>()) {}
FakeCaptureDevices::~FakeCaptureDevices() = default;

void FakeCaptureDevices::plugIn(const std::string& camera, bool inUse) {
    {
        std::lock_guard lock(state_->mutex);
        state_->cameras[camera] = inUse;
    }
    // A copy, as a handler may add or drop observations during the loop; one dropped meanwhile
    // still runs this round. The mutex is free by now, because a handler may call cameras(), which
    // locks it again.
    auto observers = state_->connections;
    for (auto& [id, handlers] : observers) {
        handlers.first();
    }
}

void FakeCaptureDevices::unplug(const std::string& camera) {
    {
        std::lock_guard lock(state_->mutex);
        state_->cameras.erase(camera);
    }
    auto observers = state_->connections;
    for (auto& [id, handlers] : observers) {
        handlers.second();
    }
}

void FakeCaptureDevices::setInUse(const std::string& camera, bool inUse) {
    {
        std::lock_guard lock(state_->mutex);
        // An unknown name is added to the table here, without running the connect observers.
        state_->cameras[camera] = inUse;
    }
    auto observers = state_->inUse;
    for (auto& [id, entry] : observers) {
        if (entry.first == camera) {
            entry.second();
        }
    }
}

int FakeCaptureDevices::inUseObservations() const { return static_cast<int>(state_->inUse.size()); }
int FakeCaptureDevices::connectionObservations() const { return static_cast<int>(state_->connections.size()); }

std::vector<std::string> FakeCaptureDevices::cameras() {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> result;
    for (const auto& [camera, inUse] : state_->cameras) {
        result.push_back(camera);
    }
    return result;
}

bool FakeCaptureDevices::isInUseByAnotherApplication(const std::string& camera) {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->cameras.find(camera);
    // A camera missing from the table reads as not in use.
    return found != state_->cameras.end() && found->second;
}

std::unique_ptr<CaptureDevices::Observation> FakeCaptureDevices::observeInUse(const std::string& camera,
                                                                              std::function<void()> changed) {
    const int id = state_->next++;
    state_->inUse[id] = {camera, std::move(changed)};
    return std::make_unique<FakeObservation>(state_, id, false);
}

std::unique_ptr<CaptureDevices::Observation> FakeCaptureDevices::observeConnections(std::function<void()> connected,
                                                                                    std::function<void()> disconnected) {
    const int id = state_->next++;
    state_->connections[id] = {std::move(connected), std::move(disconnected)};
    return std::make_unique<FakeObservation>(state_, id, true);
}

}  // namespace orbly::platform
