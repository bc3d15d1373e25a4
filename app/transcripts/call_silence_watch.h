#pragma once

#include "platform/audio/audio_buffer.h"

#include <optional>

namespace orbly {

// Watches the call side for long exact digital silence. Quiet but non-zero audio never
// counts; each state is reported once per change, and the first sound counts as a change.
class CallSilenceWatch {
public:
    static constexpr double kSilentSeconds = 15.0;

    // The state to report after this buffer (true: silent), none when it did not change.
    std::optional<bool> observe(const platform::AudioBuffer& buffer);

private:
    double silentFrames_ = 0;
    std::optional<bool> reported_;
};

}  // namespace orbly
