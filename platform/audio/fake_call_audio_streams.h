#pragma once

#include "platform/audio/call_audio_streams.h"

#include <map>
#include <mutex>

namespace orbly::platform {

// Call audio streams from a table a test fills: the server's sink-inputs, the default
// source's name and format, a failure per stream to open. The test delivers buffers to an
// open stream on its own thread, fails streams as the server would, and sees which are open.
class FakeCallAudioStreams final : public CallAudioStreams {
public:
    // What one stream was asked for; `sinkInput` none for the microphone, which names its
    // `source`.
    struct Opened {
        int id = 0;
        std::optional<std::uint32_t> sinkInput;
        AudioFormat format;
        std::int64_t fragmentFrames = 0;
        QString source;
    };

    bool serverAnswers = true;
    std::vector<SinkInput> inputs;
    std::optional<AudioFormat> sourceFormat = AudioFormat{48000, 1};
    std::optional<QString> defaultSource = QStringLiteral("mic");
    // Error codes to refuse with: per sink-input, and for the microphone.
    std::map<std::uint32_t, int> sinkInputFailures;
    std::optional<int> sourceFailure;

    ~FakeCallAudioStreams() override;

    bool answers() override { return serverAnswers; }
    std::optional<std::vector<SinkInput>> sinkInputs() override;
    Result<std::unique_ptr<CallAudioRecordStream>> recordSinkInput(std::uint32_t sinkInput, AudioFormat format,
                                                                   std::int64_t fragmentFrames, Handler handler,
                                                                   Failed failed) override;
    std::optional<AudioFormat> defaultSourceFormat() override { return serverAnswers ? sourceFormat : std::nullopt; }
    std::optional<QString> defaultSourceName() override { return serverAnswers ? defaultSource : std::nullopt; }
    Result<std::unique_ptr<CallAudioRecordStream>> recordSource(const QString& source, AudioFormat format,
                                                                std::int64_t fragmentFrames, Handler handler,
                                                                Failed failed) override;

    // The streams open now, in the order they were opened.
    std::vector<Opened> open() const;
    // The open stream of a sink-input, and the microphone's.
    std::optional<int> streamOf(std::uint32_t sinkInput) const;
    std::optional<int> microphone() const;
    // Hands a buffer to an open stream's handler; false when no such stream is open.
    bool deliver(int stream, AudioBuffer buffer, AudioCaptureTime time);
    // Fails an open stream as the server would; it stays open until its owner drops it.
    bool fail(int stream);
    // A sink-input comes or goes: the table changes and the change is reported.
    void addSinkInput(const SinkInput& input);
    void removeSinkInput(std::uint32_t index);
    // The default source changes (none: no source left) and the change is reported.
    void setDefaultSource(std::optional<QString> source);

    struct Stream;

private:
    friend class FakeRecordStream;
    void closed(int id);

    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<Stream>> streams_;
    int next_ = 1;
};

}  // namespace orbly::platform
