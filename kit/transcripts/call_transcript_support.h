#pragma once

namespace orbly {

// The system version rule of call transcripts. On Linux the app sets the gate's
// `systemSupported` from whether a PulseAudio-compatible server answers instead.
namespace CallTranscriptSupport {

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    auto operator<=>(const Version&) const = default;
};

inline constexpr Version minimumVersion{14, 4, 0};

// The version is minimumVersion or later, component by component.
constexpr bool isSupported(int major, int minor, int patch) {
    return Version{major, minor, patch} >= minimumVersion;
}

}  // namespace CallTranscriptSupport

}  // namespace orbly
