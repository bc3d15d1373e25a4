#pragma once

#include "platform/permissions/permission_probes.h"

#include <chrono>

namespace orbly::platform {

// Asks the PulseAudio server (or PipeWire's pulse server) for its sources through
// libpulse, found the way every pulse client finds it ($PULSE_SERVER, the runtime
// folder, the display's property). Never starts a server.
class PulseMicrophoneProbe final : public MicrophoneProbe {
public:
    explicit PulseMicrophoneProbe(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    SoundInput soundInput() override;

private:
    std::chrono::milliseconds timeout_;
};

}  // namespace orbly::platform
