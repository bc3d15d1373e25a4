#pragma once

#include "platform/permissions/fake_permission_probes.h"

#include <memory>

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

    platform::PermissionProbes probes;
    platform::FakeMicrophoneProbe* microphone;
    platform::FakeSpeechRecognitionProbe* speechRecognition;
    platform::FakeAccessibilityProbe* accessibility;
    platform::FakeInputMonitoringProbe* inputMonitoring;
};

}  // namespace orbly::test
