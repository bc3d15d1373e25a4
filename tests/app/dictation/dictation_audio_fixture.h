#pragma once

#include "app/dictation/recognition_backend.h"
#include "kit/dictation/dictation_engine.h"
#include "platform/audio/audio_buffer.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace orbly::testing {

// Runs the calls queued on the main thread.
inline void settle() {
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// `frames` samples of one value in every channel; the value tags a buffer so a test can
// follow it through the router.
inline platform::AudioBuffer constantBuffer(double rate, std::int64_t frames, float value, int channels = 1) {
    platform::AudioBuffer buffer;
    buffer.format = {rate, channels};
    buffer.frames = frames;
    buffer.planes.assign(static_cast<std::size_t>(channels),
                         std::vector<float>(static_cast<std::size_t>(frames), value));
    return buffer;
}

// A sine of the given amplitude, mono.
inline platform::AudioBuffer sineBuffer(double rate, std::int64_t frames, double hertz, float amplitude,
                                        std::int64_t startFrame = 0) {
    platform::AudioBuffer buffer = constantBuffer(rate, frames, 0);
    for (std::int64_t i = 0; i < frames; ++i) {
        buffer.planes[0][static_cast<std::size_t>(i)] = amplitude * static_cast<float>(std::sin(
            2 * std::numbers::pi * hertz * static_cast<double>(startFrame + i) / rate));
    }
    return buffer;
}

// Every event of one stream, in the order the consumer saw them.
// The log's contents outlive it, so a stream that still delivers after the test body
// ended writes into them harmlessly.
struct EventLog {
    struct Data {
        std::vector<DictationEvent> events;
        bool ended = false;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    std::vector<DictationEvent>& events = data->events;
    bool& ended = data->ended;

    EventLog() = default;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void attach(DictationEventStream& stream) {
        stream.consume([data = data](const DictationEvent& event) { data->events.push_back(event); },
                       [data = data] { data->ended = true; });
    }
    std::vector<DictationEvent::Kind> kinds() const {
        std::vector<DictationEvent::Kind> result;
        for (const auto& event : events) {
            result.push_back(event.kind);
        }
        return result;
    }
    std::vector<double> levels() const {
        std::vector<double> result;
        for (const auto& event : events) {
            if (event.kind == DictationEvent::Kind::level) {
                result.push_back(event.level);
            }
        }
        return result;
    }
    int terminalCount() const {
        int count = 0;
        for (const auto& event : events) {
            count += event.isTerminal() ? 1 : 0;
        }
        return count;
    }
};

// A recogniser whose steps the test completes: start and endAudio wait for the test (or
// complete on the next turn of the main thread when told to), appended buffers are kept.
class ScriptedRecognitionBackend : public RecognitionBackend {
public:
    using StartResult = std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>;

    QString id() const override { return QStringLiteral("scripted"); }
    void availability(const DictationRequest&, std::function<void(DictationAvailability)> completion) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [completion] {
            completion(DictationAvailability::of(DictationAvailability::Kind::available));
        }, Qt::QueuedConnection);
    }
    void prepare(const DictationRequest&,
                 std::function<void(std::expected<void, DictationError>)> completion) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [completion] { completion({}); },
                                  Qt::QueuedConnection);
    }
    std::expected<void, DictationError> preflight(const DictationRequest&) override {
        ++preflights;
        if (preflightError) {
            return std::unexpected(*preflightError);
        }
        return {};
    }
    void start(const DictationRequest& request, RecognitionSink sink,
               std::function<void(StartResult)> completion) override {
        ++starts;
        requests.push_back(request);
        this->sink = std::move(sink);
        startCompletion = std::move(completion);
        if (autoStart) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { completeStart(*autoStart); },
                                      Qt::QueuedConnection);
        }
    }
    void append(const platform::AudioBuffer& buffer) override {
        std::lock_guard lock(mutex);
        appended.push_back(buffer);
    }
    void endAudio(std::function<void()> completion) override {
        ++ends;
        appendedAtEnd = appendedBuffers().size();
        endCompletion = std::move(completion);
        if (autoEnd) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { completeEnd(); }, Qt::QueuedConnection);
        }
    }
    void cancel() override { ++cancels; }

    void completeStart(StartResult result) {
        if (auto completion = std::exchange(startCompletion, nullptr)) {
            completion(std::move(result));
        }
    }
    void completeEnd() {
        if (auto completion = std::exchange(endCompletion, nullptr)) {
            completion();
        }
    }
    std::vector<platform::AudioBuffer> appendedBuffers() {
        std::lock_guard lock(mutex);
        return appended;
    }

    std::optional<DictationError> preflightError;
    // Set: start completes with it on the next turn of the main thread.
    std::optional<StartResult> autoStart;
    bool autoEnd = true;
    int preflights = 0;
    int starts = 0;
    int ends = 0;
    int cancels = 0;
    std::size_t appendedAtEnd = 0;  // buffers the recogniser had when its end was asked for
    std::vector<DictationRequest> requests;
    RecognitionSink sink;
    std::function<void(StartResult)> startCompletion;
    std::function<void()> endCompletion;

private:
    std::mutex mutex;
    std::vector<platform::AudioBuffer> appended;
};

}  // namespace orbly::testing
