#pragma once

namespace orbly {

// The microphone and camera in-use dots.
struct PrivacyState {
    bool microphone = false;
    bool camera = false;
    bool microphoneMuted = false;

    bool isActive() const { return microphone || camera || microphoneMuted; }
    bool showsMicrophone() const { return microphone || microphoneMuted; }

    bool operator==(const PrivacyState&) const = default;
};

}  // namespace orbly
