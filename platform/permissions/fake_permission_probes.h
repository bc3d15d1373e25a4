#pragma once

#include "platform/permissions/permission_probes.h"

namespace orbly::platform {

// Fakes for tests: each answers what its fields say and counts what it was asked.

class FakeMicrophoneProbe final : public MicrophoneProbe {
public:
    SoundInput soundInput() override {
        ++reads;
        return input;
    }
    SoundInput input = SoundInput::available;
    int reads = 0;
};

class FakeSpeechRecognitionProbe final : public SpeechRecognitionProbe {
public:
    bool modelInstalled() override {
        ++reads;
        return installed;
    }
    bool installed = true;
    int reads = 0;
};

class FakeAccessibilityProbe final : public AccessibilityProbe {
public:
    // Not counted: in this fake, reads covers bus() alone.
    bool offersXTest() override { return xTest; }
    AccessibilityBus bus() override {
        ++reads;
        return state;
    }
    bool enableBus() override {
        ++enableCalls;
        // The refused call is still counted. A disabled bus can be enabled whatever busActivatable
        // says.
        if (state == AccessibilityBus::off && !busActivatable) {
            return false;
        }
        state = AccessibilityBus::enabled;
        return true;
    }
    bool xTest = true;
    AccessibilityBus state = AccessibilityBus::enabled;
    // Whether enabling an absent bus starts it (at-spi2-core installed).
    bool busActivatable = true;
    int reads = 0;
    int enableCalls = 0;
};

class FakeInputMonitoringProbe final : public InputMonitoringProbe {
public:
    bool offersRecord() override {
        ++reads;
        return record;
    }
    bool record = true;
    int reads = 0;
};

}  // namespace orbly::platform
