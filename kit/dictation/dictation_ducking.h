#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orbly {

// Lowering other audio on the output device while dictation listens.
namespace DictationDucking {

inline constexpr float defaultAttenuationDB = 15.0f;
inline constexpr float threshold = 0.02f;

// The volume lowered by |attenuation| dB, held to 0...1.
float duckedVolume(float volume, float attenuationDB);
// Only a volume above the threshold is worth lowering.
bool shouldDuck(float volume);

}  // namespace DictationDucking

// Written before the volume is lowered, so that it can be put back at the end of the run
// or, after a crash, when dictation next starts.
struct DictationDuckingMarker {
    static constexpr double lifetime = 86400;       // older markers are not restored
    static constexpr float restoreTolerance = 0.03f;  // drift of the volume that still restores

    QString deviceUID;
    float originalVolume = 0;
    float duckedVolume = 0;
    double createdAt = 0;  // wall time, seconds since 1970

    // The original volume when the device is the same, the marker younger than its
    // lifetime (a future one counts as young) and the volume still the ducked one.
    std::optional<float> volumeToRestore(const QString& currentDeviceUID, double now, float currentVolume) const;

    // {"createdAt": <seconds since 2001>, "deviceUID", "duckedVolume", "originalVolume"};
    // the volumes written as their shortest float text.
    QByteArray encode() const;
    // Nothing for data that is not such an object, or whose volumes no float holds.
    static std::optional<DictationDuckingMarker> decode(const QByteArray& data);

    bool operator==(const DictationDuckingMarker&) const = default;
};

}  // namespace orbly
