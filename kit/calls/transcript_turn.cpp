/*
 * Converts one turn of a call transcript to and from JSON. The constructor repairs its times,
 * whereas decode checks the fields one after another, returns the first error and keeps stored
 * times as they are. Speakers are stored by the text from toString, which
 * transcriptSpeakerFromString reads back.
 */
#include "kit/calls/transcript_turn.h"

#include <utility>

namespace orbly {

namespace {

using json = nlohmann::json;

// Returns only the error half, which converts to any std::expected with this error type.
std::unexpected<CallCodingError> failure(CallCodingError::Kind kind, const char* key) {
    return std::unexpected(CallCodingError{kind, key});
}

}  // namespace

QString toString(TranscriptSpeaker speaker) {
    switch (speaker) {
    case TranscriptSpeaker::you:
        return QStringLiteral("you");
    case TranscriptSpeaker::call:
        return QStringLiteral("call");
    }
    return {};
}

// Exact and case-sensitive, and limited to the speakers listed in allTranscriptSpeakers.
std::optional<TranscriptSpeaker> transcriptSpeakerFromString(QStringView text) {
    for (const auto speaker : allTranscriptSpeakers) {
        if (text == toString(speaker)) {
            return speaker;
        }
    }
    return std::nullopt;
}

TranscriptTurn::TranscriptTurn(Uuid id, TranscriptSpeaker speaker, std::optional<QString> speakerLabel, QString text,
                               double start, double end, bool isFinal, bool starred)
    : id(id),
      speaker(speaker),
      speakerLabel(std::move(speakerLabel)),
      text(std::move(text)),
      start(start >= 0 ? start : 0),
      isFinal(isFinal),
      starred(starred) {
    // Uses the member, which is already corrected, not the parameter of the same name: start -2
    // with end -1 gives 0 and 0. A NaN end falls back to the start.
    this->end = end >= this->start ? end : this->start;
}

json TranscriptTurn::encode() const {
    json object{{"id", id.toString()},
                {"speaker", toString(speaker).toStdString()},
                {"text", text.toStdString()},
                {"start", start},
                {"end", end},
                {"isFinal", isFinal},
                {"starred", starred}};
    // Without a label the key is left out instead of being written as null.
    if (speakerLabel) {
        object["speakerLabel"] = speakerLabel->toStdString();
    }
    return object;
}

std::expected<TranscriptTurn, CallCodingError> TranscriptTurn::decode(const json& object) {
    if (!object.is_object()) {
        // The empty key shows that the value as a whole is wrong, not one of its fields.
        return failure(CallCodingError::Kind::wrongType, "");
    }
    auto idText = CallCoding::decodeString(object, "id");
    if (!idText) {
        return std::unexpected(idText.error());
    }
    const auto id = Uuid::parse(idText->toStdString());
    if (!id) {
        return failure(CallCodingError::Kind::invalidValue, "id");
    }
    auto speakerText = CallCoding::decodeString(object, "speaker");
    if (!speakerText) {
        return std::unexpected(speakerText.error());
    }
    const auto speaker = transcriptSpeakerFromString(*speakerText);
    // A string of the right type but with an unknown speaker is an invalid value, unlike the type
    // and lookup errors passed on above.
    if (!speaker) {
        return failure(CallCodingError::Kind::invalidValue, "speaker");
    }
    auto label = CallCoding::decodeOptionalString(object, "speakerLabel");
    if (!label) {
        return std::unexpected(label.error());
    }
    auto text = CallCoding::decodeString(object, "text");
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto start = CallCoding::decodeNumber(object, "start");
    if (!start) {
        return std::unexpected(start.error());
    }
    const auto end = CallCoding::decodeNumber(object, "end");
    if (!end) {
        return std::unexpected(end.error());
    }
    const auto isFinal = CallCoding::decodeBool(object, "isFinal");
    if (!isFinal) {
        return std::unexpected(isFinal.error());
    }
    const auto starred = CallCoding::decodeBool(object, "starred");
    if (!starred) {
        return std::unexpected(starred.error());
    }
    // The zeros are placeholders that pass the constructor unchanged; the real times are set
    // directly afterwards, so a stored start of 5 with an end of 3 stays that way.
    TranscriptTurn turn(*id, *speaker, std::move(*label), std::move(*text), 0, 0, *isFinal, *starred);
    // As found: a decoded turn is not normalised.
    turn.start = *start;
    turn.end = *end;
    return turn;
}

}  // namespace orbly
