#pragma once

#include "kit/calls/call_context.h"
#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_locale.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace orbly {

// Where a run's audio comes from: the microphone, or buffers the caller feeds itself under
// a track name (a call transcript's "you" and "call" sides).
struct DictationAudioInput {
    enum class Kind { microphone, external };

    Kind kind = Kind::microphone;
    QString track;  // external only

    static DictationAudioInput microphone() { return {Kind::microphone, {}}; }
    static DictationAudioInput external(QString track) { return {Kind::external, std::move(track)}; }

    // {"microphone": {}} or {"external": {"track": "…"}}; an object holding neither key or
    // both fails as the wrong type for "audioInput".
    nlohmann::json encode() const;
    static std::expected<DictationAudioInput, CallCodingError> decode(const nlohmann::json& object);

    // Both microphone, or both external with equal tracks.
    bool operator==(const DictationAudioInput& other) const {
        return kind == other.kind && (kind == Kind::microphone || track == other.track);
    }
};

// What one engine run is for. Not stored.
struct DictationRequest {
    DictationLocale locale;
    DictationContext context;
    DictationMode mode;
    DictationPurpose purpose;
    DictationAudioInput audioInput;
    QStringList vocabulary;  // words the recogniser is to favour

    // Without a mode the context's category picks it (`defaultMode`).
    DictationRequest(DictationLocale locale, DictationContext context, std::optional<DictationMode> mode,
                     DictationPurpose purpose, DictationAudioInput audioInput, QStringList vocabulary);

    bool operator==(const DictationRequest&) const = default;
};

}  // namespace orbly
