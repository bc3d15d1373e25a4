#pragma once

#include "kit/dictation/dictation_request.h"

#include <QString>

#include <expected>
#include <functional>

namespace orbly {

// Whether a language model can polish text for a request; only `available` lets a run use it.
enum class DictationRefineAvailability {
    available,
    unsupportedSystem,
    deviceNotEligible,
    appleIntelligenceNotEnabled,
    modelNotReady,
    unsupportedLanguage,
};

inline bool isAvailable(DictationRefineAvailability availability) {
    return availability == DictationRefineAvailability::available;
}

// The language model that polishes dictated sentences; the app supplies it, held by
// shared pointer. Used from the main thread; completions follow the engine contract.
class DictationRefiner {
public:
    // The cleaned text, or the model's failure as a text (never shown to the user).
    using Result = std::expected<QString, QString>;
    using Completion = std::function<void(Result)>;

    virtual ~DictationRefiner() = default;

    virtual DictationRefineAvailability availability(const DictationRequest& request) = 0;
    // Gets the model ready so the first answer comes sooner; may do nothing.
    virtual void prewarm() = 0;
    // Cleans `text` up under `instructions`. The model may work on any thread, but
    // `completion` is called once, on the main thread, never before this call returns.
    virtual void refine(const QString& text, const QString& instructions, Completion completion) = 0;
};

}  // namespace orbly
