#pragma once

#include "platform/audio/dictation_audio_capture.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orbly::platform {

// The microphone capture on the sound server (PulseAudio, or PipeWire's pulse server): a
// record stream on the chosen source at the source's own rate and channels, 32-bit float,
// asking for fragments of `fragmentFrames`. The record callback copies each fragment (the
// server's data is valid only until it is dropped) into a buffer with the time it was read
// and hands it to the handler on the capture's own serial queue. A configuration change (the
// stream moved or suspended, its source removed, another default source, the server gone)
// restarts the stream on the source chosen anew, on the main thread.
class PulseDictationAudioCapture final : public DictationAudioCapture {
public:
    // The source to record (its name, which is the device's UID), asked at every start;
    // none records the default source.
    using SourceChooser = std::function<std::optional<QString>()>;

    explicit PulseDictationAudioCapture(SourceChooser chooseSource = {},
                                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~PulseDictationAudioCapture() override;
    PulseDictationAudioCapture(const PulseDictationAudioCapture&) = delete;
    PulseDictationAudioCapture& operator=(const PulseDictationAudioCapture&) = delete;

    std::expected<void, DictationError> start(Handler handler) override;
    void stop() override;

    // What the running stream records: its source's name and format (for tests).
    std::optional<QString> sourceName() const;
    std::optional<AudioFormat> format() const;

    struct Private;

private:
    std::shared_ptr<Private> d_;
};

}  // namespace orbly::platform
