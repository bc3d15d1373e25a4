#pragma once

#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_event.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_segment.h"
#include "platform/audio/audio_buffer.h"

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace orbly {

// Where a backend reports the current run: recognised spans and fatal errors, from any
// thread. A backend keeps the sink of the current run only and stops calling it after
// `endAudio` or `cancel`.
struct RecognitionSink {
    std::function<void(const DictationSegment&)> segment;
    std::function<void(const DictationError&)> failure;
};

// A failure that is not a dictation error: a system call or library code with its domain
// ("errno", "pulse", …).
struct RecognitionSystemError {
    QString domain;
    int code = 0;

    bool operator==(const RecognitionSystemError&) const = default;
};

// The detail of an engine error made from a system error: "<domain>#<code>".
inline QString engineErrorDetail(const RecognitionSystemError& error) {
    return error.domain + QLatin1Char('#') + QString::number(error.code);
}

// What `start` can fail with: a dictation error passes through; a system error becomes an
// engine error with `engineErrorDetail`.
using RecognitionStartError = std::variant<DictationError, RecognitionSystemError>;

inline DictationError toDictationError(const RecognitionStartError& error) {
    if (const auto* dictation = std::get_if<DictationError>(&error)) {
        return *dictation;
    }
    return DictationError::engine(engineErrorDetail(std::get<RecognitionSystemError>(error)));
}

// A recogniser the capturing engine drives, one run at a time. Held by shared pointer (the
// factory shares the external backend between engines).
//
// Threads: `availability`, `prepare`, `start` and `endAudio` are called on the main thread
// and take a completion that is called once, on the main thread, never before the call
// returns (a backend may do the work elsewhere meanwhile); `preflight` and `cancel` are
// called on the main thread; `append` on the thread that delivers audio while the caller
// holds its router's lock, so it only hands the buffer on and never calls the sink.
class RecognitionBackend {
public:
    virtual ~RecognitionBackend() = default;

    // "apple.sfSpeech", "apple.speechAnalyzer" or "external".
    virtual QString id() const = 0;
    // How long `endAudio` may take before the run ends without it.
    virtual double finishTimeout() const { return 4.0; }

    // Whether a run for this request can start now. Never fails.
    virtual void availability(const DictationRequest& request,
                              std::function<void(DictationAvailability)> completion) = 0;
    // Makes the backend ready without starting a run (locale confirmed, model loaded,
    // engine launched).
    virtual void prepare(const DictationRequest& request,
                         std::function<void(std::expected<void, DictationError>)> completion) = 0;
    // Quick check before the microphone opens.
    virtual std::expected<void, DictationError> preflight(const DictationRequest& request) = 0;
    // Opens a run that reports to `sink`; answers the format `append` wants its buffers
    // in, or none to take them as captured.
    virtual void start(const DictationRequest& request, RecognitionSink sink,
                       std::function<void(std::expected<std::optional<platform::AudioFormat>,
                                                        RecognitionStartError>)> completion) = 0;
    // One buffer of the run's audio, already in the format `start` answered.
    virtual void append(const platform::AudioBuffer& buffer) = 0;
    // No more audio; completes once the last result was delivered, at once without a run.
    virtual void endAudio(std::function<void()> completion) = 0;
    // Abandons the run; nothing more is reported.
    virtual void cancel() = 0;
};

}  // namespace orbly
