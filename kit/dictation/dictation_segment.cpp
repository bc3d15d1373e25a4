/*
 * Builds a recognised stretch of speech and carries it to and from JSON. Decoding ends in the same
 * constructor that callers use, so the confidence limit is applied in one place. Encoding leaves
 * out an optional that has no value, and decoding accepts its absence.
 */
#include "kit/dictation/dictation_segment.h"

#include <utility>

namespace orbly {

DictationSegment::DictationSegment(QString text, bool isFinal, std::optional<double> start, std::optional<double> end,
                                   std::optional<double> confidence)
    : text(std::move(text)), isFinal(isFinal), start(start), end(end), confidence(confidence) {
    // The parameter shares the member's name, so without this-> the limit would change only the
    // parameter. A confidence of 1.4 is stored as 1.0 and -0.2 as 0.0; none stays none.
    if (this->confidence) {
        if (*this->confidence <= 0) {
            this->confidence = 0.0;
        } else if (*this->confidence > 1) {
            this->confidence = 1.0;
        }
    }
}

nlohmann::json DictationSegment::encode() const {
    nlohmann::json object{{"text", text.toStdString()}, {"isFinal", isFinal}};
    if (start) {
        object["start"] = *start;
    }
    if (end) {
        object["end"] = *end;
    }
    if (confidence) {
        object["confidence"] = *confidence;
    }
    return object;
}

// Fields are read in a fixed order and the first failure is returned, so a later bad field goes
// unreported.
std::expected<DictationSegment, CallCodingError> DictationSegment::decode(const nlohmann::json& object) {
    const auto text = CallCoding::decodeString(object, "text");
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto isFinal = CallCoding::decodeBool(object, "isFinal");
    if (!isFinal) {
        return std::unexpected(isFinal.error());
    }
    // This tests whether decoding failed, not whether a time was given: a missing start passes.
    const auto start = CallCoding::decodeOptionalNumber(object, "start");
    if (!start) {
        return std::unexpected(start.error());
    }
    const auto end = CallCoding::decodeOptionalNumber(object, "end");
    if (!end) {
        return std::unexpected(end.error());
    }
    const auto confidence = CallCoding::decodeOptionalNumber(object, "confidence");
    if (!confidence) {
        return std::unexpected(confidence.error());
    }
    return DictationSegment(*text, *isFinal, *start, *end, *confidence);
}

}  // namespace orbly
