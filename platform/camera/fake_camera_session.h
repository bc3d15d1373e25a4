#pragma once

#include "platform/camera/camera_session.h"

#include <QPointer>

#include <string>
#include <vector>

namespace orbly::platform {

// A camera whose starts wait until the test completes them; it records every call in
// order and plugs cameras in and out on request.
class FakeCameraSession final : public CameraSession {
public:
    // "start", "stop", "reset", "attach", "detach", in call order.
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    int count(const std::string& call) const;
    int pendingStarts() const { return static_cast<int>(pending_.size()); }
    // Completes the oldest waiting start.
    void complete(const StartResult& result);
    // A camera came or went: runs onDevicesChanged.
    void devicesChanged();
    // The output the session's frames go to now.
    QObject* attachedOutput() const { return output_; }

    void start(Completion completion) override;
    void stop() override;
    void resetIfDisconnected() override;
    void attachPreview(QObject* output) override;
    void detachPreview(QObject* output) override;

private:
    std::vector<std::string> calls_;
    std::vector<Completion> pending_;
    QPointer<QObject> output_;
};

}  // namespace orbly::platform
