#pragma once

#include "platform/audio/call_audio_streams.h"

#include <chrono>
#include <memory>

namespace orbly::platform {

// The call transcript's streams on the sound server (PulseAudio, or PipeWire's pulse
// server), on a context and threaded main loop of their own, named "Orbly call transcript".
// A sink-input is recorded from its sink's monitor with `pa_stream_set_monitor_stream`, so
// the stream carries only that sink-input's sound; moving the sink-input to another sink
// fails the stream. Record callbacks copy each fragment (the server's data is valid only
// until it is dropped) into a planar buffer and hand it on with the time it was read.
class PulseCallAudioStreams final : public CallAudioStreams {
public:
    explicit PulseCallAudioStreams(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~PulseCallAudioStreams() override;
    PulseCallAudioStreams(const PulseCallAudioStreams&) = delete;
    PulseCallAudioStreams& operator=(const PulseCallAudioStreams&) = delete;

    bool answers() override;
    std::optional<std::vector<SinkInput>> sinkInputs() override;
    Result<std::unique_ptr<CallAudioRecordStream>> recordSinkInput(std::uint32_t sinkInput, AudioFormat format,
                                                                   std::int64_t fragmentFrames, Handler handler,
                                                                   Failed failed) override;
    std::optional<AudioFormat> defaultSourceFormat() override;
    std::optional<QString> defaultSourceName() override;
    Result<std::unique_ptr<CallAudioRecordStream>> recordSource(const QString& source, AudioFormat format,
                                                                std::int64_t fragmentFrames, Handler handler,
                                                                Failed failed) override;

    struct Private;

private:
    std::shared_ptr<Private> d_;
};

}  // namespace orbly::platform
