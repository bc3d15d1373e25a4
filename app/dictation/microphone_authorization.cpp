/*
 * Narrows the probe's answer to two of the four states, authorized or restricted, through a
 * closure that holds the probe by reference.
 */
#include "app/dictation/microphone_authorization.h"

#include "platform/permissions/permission_probes.h"

namespace orbly {

MicrophoneAuthorizationReader microphoneAuthorizationFrom(platform::MicrophoneProbe& probe) {
    return [&probe] {
        return probe.soundInput() == platform::SoundInput::available ? MicrophoneAuthorization::authorized
                                                                      : MicrophoneAuthorization::restricted;
    };
}

}  // namespace orbly
