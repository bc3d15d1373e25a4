#pragma once

#include "app/settings/permission_center.h"
#include "platform/permissions/fake_permission_probes.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly::test {

// The centre's probes as fakes, each reachable for the test to change; everything
// granted at first.
struct FakeProbes {
    FakeProbes() {
        auto mic = std::make_unique<platform::FakeMicrophoneProbe>();
        auto speech = std::make_unique<platform::FakeSpeechRecognitionProbe>();
        auto access = std::make_unique<platform::FakeAccessibilityProbe>();
        auto record = std::make_unique<platform::FakeInputMonitoringProbe>();
        microphone = mic.get();
        speechRecognition = speech.get();
        accessibility = access.get();
        inputMonitoring = record.get();
        probes.microphone = std::move(mic);
        probes.speechRecognition = std::move(speech);
        probes.accessibility = std::move(access);
        probes.inputMonitoring = std::move(record);
    }

    // The centre's reads on the test's thread: at once, or held until runHeld() while
    // hold is set.
    PermissionCenter::Background work() {
        return [this](std::function<void()> task) {
            if (hold) {
                held.push_back(std::move(task));
            } else {
                task();
            }
        };
    }
    void runHeld() {
        std::vector<std::function<void()>> tasks;
        tasks.swap(held);
        for (auto& task : tasks) {
            task();
        }
    }
    bool hold = false;
    std::vector<std::function<void()>> held;

    platform::PermissionProbes probes;
    platform::FakeMicrophoneProbe* microphone;
    platform::FakeSpeechRecognitionProbe* speechRecognition;
    platform::FakeAccessibilityProbe* accessibility;
    platform::FakeInputMonitoringProbe* inputMonitoring;
};

// The status a request ends with, when it answered during the call.
inline std::optional<PermissionStatus> requestNow(PermissionCenter& center, SystemPermission permission) {
    std::optional<PermissionStatus> answer;
    center.request(permission, [&answer](PermissionStatus status) { answer = status; });
    return answer;
}

}  // namespace orbly::test
