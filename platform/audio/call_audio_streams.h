#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/dictation_audio_capture.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly::platform {

// One record stream of a call transcript; closed when dropped (main thread). No handler
// or failure call begins after it is gone.
class CallAudioRecordStream {
public:
    virtual ~CallAudioRecordStream() = default;
};

// The sound server as a call transcript records it: the playback streams (sink-inputs) with
// their processes, record streams on a sink's monitor limited to one sink-input (only that
// stream's sound, converted to the format asked for, nothing the user hears changed), and a
// record stream on a source (the default one, which the capture follows). One object serves
// one capture.
class CallAudioStreams {
public:
    // A copied buffer and the time it was read; on the server's thread, which must not wait.
    using Handler = std::function<void(AudioBuffer&& buffer, AudioCaptureTime time)>;
    // The stream failed (its sink-input moved or went, the server went); server's thread, once.
    using Failed = std::function<void()>;
    // Error codes are the sound server's; -1 for a format the stream cannot carry.
    template <typename T>
    using Result = std::expected<T, int>;

    struct SinkInput {
        std::uint32_t index = 0;
        std::optional<std::int32_t> pid;  // `application.process.id` of the stream, else of its client
        std::uint32_t sink = 0;
        bool operator==(const SinkInput&) const = default;
    };

    virtual ~CallAudioStreams() = default;

    // Whether a sound server answers. Main thread.
    virtual bool answers() = 0;
    // The playback streams in the server's order; none when the server does not answer.
    virtual std::optional<std::vector<SinkInput>> sinkInputs() = 0;
    // Records the sink-input's sound from its sink's monitor.
    virtual Result<std::unique_ptr<CallAudioRecordStream>> recordSinkInput(std::uint32_t sinkInput, AudioFormat format,
                                                                           std::int64_t fragmentFrames,
                                                                           Handler handler, Failed failed) = 0;
    // The default source's own rate and channel count; none without a default source.
    virtual std::optional<AudioFormat> defaultSourceFormat() = 0;
    // The default source's name; none without one or without a server.
    virtual std::optional<QString> defaultSourceName() = 0;
    // Records the named source, converted to `format`; the stream fails when the source goes.
    virtual Result<std::unique_ptr<CallAudioRecordStream>> recordSource(const QString& source, AudioFormat format,
                                                                        std::int64_t fragmentFrames, Handler handler,
                                                                        Failed failed) = 0;

    // Called on the main thread after a sink-input came or went.
    std::function<void()> onSinkInputsChanged;
    // Called on the main thread after a source came or went or the default source changed.
    std::function<void()> onSourcesChanged;
};

}  // namespace orbly::platform
