#pragma once

#include "app/transcripts/call_transcript_feed.h"
#include "kit/transcripts/call_tap_plan.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "platform/audio/audio_objects.h"
#include "platform/audio/call_audio_streams.h"

#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace orbly {

// Captures both sides of a call for one transcript session: the call's sound from monitor
// streams of the call's playback streams (nothing the user hears changes), summed into one
// stereo stream, and the user's voice from the default source, each into its side's feed.
// The call's streams that appear later join (a call app may open its playback after the
// start); the microphone follows the default source. Watches the call side for long digital
// silence and the call's processes for disappearing. Main thread; events are reported there.
class CallAudioCapture {
public:
    // `microphoneLost`: no source to record the user from (the last went); `microphoneBack`:
    // recording again, from the new default source.
    enum class Event { callProcessesGone, callTrackSilent, callTrackAudible, microphoneLost, microphoneBack };

    // What each tapped stream asks for. Both sides read 100 ms at a time: smaller reads wake
    // the capture's threads more often for the same sound.
    static constexpr platform::AudioFormat kCallFormat{48000, 2};
    static constexpr double kFragmentSeconds = 0.1;
    static constexpr std::int64_t kCallFragmentFrames = 4800;
    static std::int64_t microphoneFragmentFrames(platform::AudioFormat format);

    // `objects` is the audio layer whose process objects are listed and watched; `ownPID`
    // is this process, which a system-wide capture leaves out.
    CallAudioCapture(std::unique_ptr<platform::CallAudioStreams> streams, platform::AudioObjects& objects,
                     std::int32_t ownPID);
    ~CallAudioCapture();
    CallAudioCapture(const CallAudioCapture&) = delete;
    CallAudioCapture& operator=(const CallAudioCapture&) = delete;

    // Stops first, so an earlier capture is always torn down; a failure leaves it stopped.
    std::expected<void, CallTranscriptFailure> start(const CallTapPlan& plan, std::shared_ptr<CallTranscriptFeed> call,
                                                     std::shared_ptr<CallTranscriptFeed> you);
    // Safe when nothing runs. Plan and onEvent stay.
    void stop();
    // Moves a running call side to another plan; on failure the call side stays down and
    // the microphone runs on.
    void retarget(const CallTapPlan& plan, std::shared_ptr<CallTranscriptFeed> call);

    CallTapPlan plan() const;
    bool isRunning() const;
    // Waits until the buffers handed over so far went through both sides' queues (tests).
    void drain();

    std::function<void(Event)> onEvent;

    // The audio-producing processes in the layer's order; empty without a sound server.
    static std::vector<AudioProcessInfo> audioProcesses(platform::AudioObjects& objects);

    struct Private;

private:
    std::shared_ptr<Private> d_;
};

}  // namespace orbly
