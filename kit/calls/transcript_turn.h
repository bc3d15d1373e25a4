#pragma once

#include "kit/calls/call_context.h"
#include "kit/foundation/uuid.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringView>

#include <array>
#include <expected>
#include <optional>

namespace orbly {

// Who spoke: the user at the microphone, or the others through the call's audio.
enum class TranscriptSpeaker { you, call };

inline constexpr std::array<TranscriptSpeaker, 2> allTranscriptSpeakers{TranscriptSpeaker::you,
                                                                        TranscriptSpeaker::call};

QString toString(TranscriptSpeaker speaker);
// Exact: "You" is no speaker.
std::optional<TranscriptSpeaker> transcriptSpeakerFromString(QStringView text);

// One stretch of recognised speech. Times are seconds since the transcription started.
struct TranscriptTurn {
    Uuid id;
    TranscriptSpeaker speaker = TranscriptSpeaker::you;
    std::optional<QString> speakerLabel;
    QString text;
    double start = 0;
    double end = 0;
    bool isFinal = false;  // false while the result may still change
    bool starred = false;

    // A negative or NaN start becomes 0; an end before the start (or NaN) becomes the start.
    TranscriptTurn(Uuid id, TranscriptSpeaker speaker, std::optional<QString> speakerLabel, QString text,
                   double start, double end, bool isFinal, bool starred);

    double duration() const { return end - start; }

    // Keys "id" (upper-case UUID), "speaker", "speakerLabel" (left out when absent),
    // "text", "start", "end", "isFinal", "starred". Decoding stores the values as found,
    // without the initialiser's normalising; only "speakerLabel" may be missing or null.
    nlohmann::json encode() const;
    static std::expected<TranscriptTurn, CallCodingError> decode(const nlohmann::json& object);

    // Every field; a NaN time equals nothing.
    bool operator==(const TranscriptTurn&) const = default;
};

}  // namespace orbly
