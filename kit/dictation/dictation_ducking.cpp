/*
 * Works out how far to lower a volume and keeps a marker from which the old volume can be
 * restored. The marker travels as JSON between encode and decode, and volumeToRestore then
 * compares it with the present device, time and volume. Comparisons are written so that a NaN ends
 * in the cautious result.
 */
#include "kit/dictation/dictation_ducking.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orbly {

namespace DictationDucking {

// Decibels become an amplitude factor of 10^(-dB/20), and the sign of the attenuation is ignored:
// 0.8 at 15 dB gives about 0.8 * 0.178 = 0.142.
float duckedVolume(float volume, float attenuationDB) {
    const float result = volume * std::pow(10.0f, -std::fabs(attenuationDB) / 20.0f);
    // The negated test also turns NaN into 0, which a plain "result <= 0" would let through.
    if (!(result > 0.0f)) {
        return 0.0f;
    }
    return std::min(result, 1.0f);
}

bool shouldDuck(float volume) { return volume > threshold; }

}  // namespace DictationDucking

namespace {

// The double whose shortest text is the float's shortest text, so 0.142f is written
// "0.142", not "0.14200000464916229".
double floatAsWritten(float value) {
    char text[32];
    // to_chars writes no terminator, and strtod needs one.
    const auto result = std::to_chars(text, text + sizeof text, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace

std::optional<float> DictationDuckingMarker::volumeToRestore(const QString& currentDeviceUID, double now,
                                                            float currentVolume) const {
    if (currentDeviceUID != deviceUID) {
        return std::nullopt;
    }
    // A marker aged exactly 86400 seconds is already too old.
    if (!(now - createdAt < lifetime)) {
        return std::nullopt;
    }
    // A larger drift means something else has set the volume since, so it is left alone: for a
    // ducked 0.142, a current 0.17 restores and 0.18 does not.
    if (!(std::fabs(currentVolume - duckedVolume) <= restoreTolerance)) {
        return std::nullopt;
    }
    return originalVolume;
}

// JSON has no NaN or infinity, so such values are written as 0. A failed write gives an empty
// array.
QByteArray DictationDuckingMarker::encode() const {
    const nlohmann::json object{
        {"deviceUID", deviceUID.toStdString()},
        {"originalVolume", std::isfinite(originalVolume) ? floatAsWritten(originalVolume) : 0.0},
        {"duckedVolume", std::isfinite(duckedVolume) ? floatAsWritten(duckedVolume) : 0.0},
        {"createdAt", std::isfinite(createdAt) ? secondsSinceReferenceDate(createdAt) : 0.0},
    };
    const auto text = writeJson(object);
    return text ? QByteArray::fromStdString(*text) : QByteArray();
}

std::optional<DictationDuckingMarker> DictationDuckingMarker::decode(const QByteArray& data) {
    const auto json = parseJson(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto deviceUID = jsonString(*json, "deviceUID");
    const auto originalVolume = jsonDouble(*json, "originalVolume");
    const auto duckedVolume = jsonDouble(*json, "duckedVolume");
    const auto createdAt = jsonDouble(*json, "createdAt");
    if (!deviceUID || !originalVolume || !duckedVolume || !createdAt) {
        return std::nullopt;
    }
    // A double beyond float's range has no float value (converting it is undefined).
    const auto isFloat = [](double value) {
        // The range must be checked before the casts below, since a finite double such as 1e300
        // passes isfinite alone.
        return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
    };
    if (!isFloat(*originalVolume) || !isFloat(*duckedVolume)) {
        return std::nullopt;
    }
    // Turns the stored time back to the 1970 epoch, undoing the conversion in encode.
    return DictationDuckingMarker{QString::fromStdString(*deviceUID), static_cast<float>(*originalVolume),
                                  static_cast<float>(*duckedVolume), secondsSince1970(*createdAt)};
}

}  // namespace orbly
