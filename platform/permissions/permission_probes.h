#pragma once

#include <memory>

namespace orbly::platform {

// What the features' system permissions rest on here. Linux asks no user for these: a
// permission is there when the desktop offers what the feature needs. Each probe reports
// that fact; the permission centre turns facts into statuses. Probes answer on the
// calling thread within a short bound (a hung service reads as absent).

// What the sound server offers for recording.
enum class SoundInput {
    // No PulseAudio or PipeWire server answered.
    noServer,
    // A server answered but has no source to record from (the monitors of its sinks
    // aside).
    noSource,
    available,
};

class MicrophoneProbe {
public:
    virtual ~MicrophoneProbe() = default;
    virtual SoundInput soundInput() = 0;
};

class SpeechRecognitionProbe {
public:
    virtual ~SpeechRecognitionProbe() = default;
    // Whether the on-device recogniser has its US English model.
    virtual bool modelInstalled() = 0;
};

// The accessibility bus of the desktop (AT-SPI).
enum class AccessibilityBus {
    // Nobody answers for it on the session bus.
    off,
    // It answers, but toolkits are told not to expose their elements.
    disabled,
    enabled,
};

class AccessibilityProbe {
public:
    virtual ~AccessibilityProbe() = default;
    // Whether the display accepts synthesised input (sending keys to other apps).
    virtual bool offersXTest() = 0;
    virtual AccessibilityBus bus() = 0;
    // Switches the bus on for toolkits (started from now on); false when it refused or
    // nobody answered.
    virtual bool enableBus() = 0;
};

class InputMonitoringProbe {
public:
    virtual ~InputMonitoringProbe() = default;
    // Whether the display lets a client record the keyboard of the whole desktop.
    virtual bool offersRecord() = 0;
};

// One probe per permission that the system decides (system audio is known only from
// what the call capture receives).
struct PermissionProbes {
    std::unique_ptr<MicrophoneProbe> microphone;
    std::unique_ptr<SpeechRecognitionProbe> speechRecognition;
    std::unique_ptr<AccessibilityProbe> accessibility;
    std::unique_ptr<InputMonitoringProbe> inputMonitoring;

    // The Linux probes: libpulse, the PocketSphinx model files, XTest and RECORD on
    // $DISPLAY, AT-SPI on the session bus.
    static PermissionProbes createLinux();
    // Fills every empty slot with its fake (everything granted).
    void fillWithFakes();
};

}  // namespace orbly::platform
