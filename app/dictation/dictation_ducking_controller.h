#pragma once

#include "app/dictation/dictation_audio_devices.h"

#include <memory>

namespace orbly {

class Clock;
class SettingsStore;

// Lowers the default output by 15 dB while a microphone run listens and puts it back,
// with a marker in the settings written (and flushed) before the volume changes, so that a
// volume a crash left lowered comes back at the next set-up, unless someone moved it since.
// `outputDucked` is the app's one ducked flag: the engine clears it right before each
// restore, and the set-up restores a leftover marker only while it is clear. Main thread.
class DictationDuckingController {
public:
    DictationDuckingController(platform::AudioObjects& objects, const Clock& clock);
    ~DictationDuckingController();

    bool outputDucked() const { return outputDucked_; }
    void setOutputDucked(bool ducked) { outputDucked_ = ducked; }

    void duckOutput(SettingsStore& defaults);
    void restoreDuckedOutput(SettingsStore& defaults);

    // The set-up: a marker left by a crash is restored while nothing is ducked. Until the
    // sound system has listed its devices (its server may still be connecting) the marker
    // waits for the list.
    void restoreLeftoverMarker(SettingsStore& defaults);

    const DictationAudioDevices& devices() const { return devices_; }

private:
    DictationAudioDevices devices_;
    const Clock& clock_;
    bool outputDucked_ = false;
    std::unique_ptr<platform::AudioListener> waitForDevices_;
};

}  // namespace orbly
