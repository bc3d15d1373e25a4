/*
 * Converts an audio source to and from JSON and assembles the value that describes one engine run.
 * Encoding writes the source's kind as the single key of an object, and decoding tells the kind
 * from which key is present. A failed decode comes back as a CallCodingError in the result.
 */
#include "kit/dictation/dictation_request.h"

#include <utility>

namespace orbly {

nlohmann::json DictationAudioInput::encode() const {
    if (kind == Kind::microphone) {
        return {{"microphone", nlohmann::json::object()}};
    }
    return {{"external", {{"track", track.toStdString()}}}};
}

std::expected<DictationAudioInput, CallCodingError> DictationAudioInput::decode(const nlohmann::json& object) {
    using Kind = CallCodingError::Kind;
    if (!object.is_object()) {
        return std::unexpected(CallCodingError{Kind::wrongType, "audioInput"});
    }
    const bool hasMicrophone = object.contains("microphone");
    const bool hasExternal = object.contains("external");
    // Equal flags mean neither key or both. Past this check exactly one is present, so the lookups
    // on the const object below cannot hit a missing key.
    if (hasMicrophone == hasExternal) {
        return std::unexpected(CallCodingError{Kind::wrongType, "audioInput"});
    }
    if (hasMicrophone) {
        if (!object["microphone"].is_object()) {
            return std::unexpected(CallCodingError{Kind::wrongType, "microphone"});
        }
        return microphone();
    }
    const nlohmann::json& payload = object["external"];
    if (!payload.is_object()) {
        return std::unexpected(CallCodingError{Kind::wrongType, "external"});
    }
    const auto track = CallCoding::decodeString(payload, "track");
    if (!track) {
        return std::unexpected(track.error());
    }
    return external(*track);
}

// Members initialise in declaration order, so context is set before mode reads it. The this->
// matters: the parameter of the same name has been moved from by then.
DictationRequest::DictationRequest(DictationLocale locale, DictationContext context, std::optional<DictationMode> mode,
                                   DictationPurpose purpose, DictationAudioInput audioInput, QStringList vocabulary)
    : locale(std::move(locale)),
      context(std::move(context)),
      mode(mode.value_or(defaultMode(this->context.category))),
      purpose(purpose),
      audioInput(std::move(audioInput)),
      vocabulary(std::move(vocabulary)) {}

}  // namespace orbly
