#pragma once

#include <functional>

namespace orbly {

namespace platform {
class MicrophoneProbe;
}

// Whether the app may record the microphone, as a run's start reads it.
enum class MicrophoneAuthorization { notDetermined, restricted, denied, authorized };

using MicrophoneAuthorizationReader = std::function<MicrophoneAuthorization()>;

// The desktop asks nobody: recording is authorised while a sound server answers with a
// source that is not a monitor, and restricted otherwise. Reads the probe on each call;
// the probe outlives the reader.
MicrophoneAuthorizationReader microphoneAuthorizationFrom(platform::MicrophoneProbe& probe);

}  // namespace orbly
