#pragma once

#include "app/dictation/audio_router.h"
#include "app/dictation/dictation_audio_feeding.h"
#include "app/dictation/microphone_authorization.h"
#include "app/dictation/recognition_backend.h"
#include "kit/dictation/dictation_engine.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "platform/audio/audio_objects.h"
#include "platform/audio/dictation_audio_capture.h"

#include <memory>

namespace orbly {

class DictationDuckingController;
class SettingsStore;

// The app's dictation engine over one recogniser: at most one run at a time, each run an
// event stream of ready, levels, the recogniser's segments and exactly one terminal event.
// A microphone run records through its own capture (and may lower other audio while it
// listens); a run with external input takes what its owner feeds. Main thread, except
// `feed`.
class CapturingDictationEngine final : public DictationEngine,
                                       public DictationAudioFeeding,
                                       public CallTranscriptAudioSink {
public:
    // A capture for one microphone run; null when none can be made.
    using CaptureMaker = std::function<std::unique_ptr<platform::DictationAudioCapture>(bool allowBluetooth)>;

    struct Environment {
        // The defaults: the Bluetooth and ducking switches, the ducking marker.
        SettingsStore& settings;
        CaptureMaker makeCapture;
        MicrophoneAuthorizationReader microphoneAuthorization;
        // The app's ducking controller; null: never ducks.
        DictationDuckingController* ducking = nullptr;
        // Measures the finish; the scheduler bounds the recogniser's last result.
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        MainThreadScheduler scheduler = mainThreadTimerScheduler();
    };

    // The app's captures: a record stream on the sound server, off a Bluetooth default input
    // onto a built-in one unless Bluetooth microphones are allowed.
    static CaptureMaker microphoneCaptures(platform::AudioObjects& objects);

    // How long `finish` waits for the on-device recogniser's last result; a backend may
    // take longer (RecognitionBackend::finishTimeout).
    static constexpr double finishTimeout = 4.0;

    CapturingDictationEngine(std::shared_ptr<RecognitionBackend> backend, Environment environment);
    ~CapturingDictationEngine() override;
    CapturingDictationEngine(const CapturingDictationEngine&) = delete;
    CapturingDictationEngine& operator=(const CapturingDictationEngine&) = delete;

    QString id() const override;
    bool isRunning() const override { return isRunning_; }
    void availability(const DictationLocale& locale, std::function<void(DictationAvailability)> completion) override;
    void prepare(const DictationLocale& locale,
                 std::function<void(std::expected<void, DictationError>)> completion) override;
    std::expected<DictationEventStream, DictationError> begin(const DictationRequest& request) override;
    // Stops the capture, waits for the recogniser to start and to finalise (at most
    // `finishTimeout`), then ends the run; `completion` follows once it has ended or
    // turned out to be stale.
    void finish(std::function<void()> completion) override;
    void cancel() override;

    // Any thread: to the current run when it takes external audio; dropped otherwise.
    void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) override;

    // Counts every begin that passed its checks.
    int runGeneration() const { return runGeneration_; }

private:
    struct Run;

    void runFailed(const DictationError& error, int generation);
    void endRun(const std::shared_ptr<Run>& run, const DictationEvent& event);
    void restoreIfDucked(const Run& run);
    // `timedOut`: the recogniser never gave its last result.
    void conclude(const std::shared_ptr<Run>& run, double startedAt, bool timedOut, std::function<void()> completion);
    void withTimeout(double seconds, std::function<void(std::function<void()>)> operation,
                     std::function<void(bool timedOut)> then);
    // The callers' completions are theirs: they are called even when the engine has gone.
    static void completeFinishes(Run& run);

    std::shared_ptr<RecognitionBackend> backend_;
    Environment environment_;
    bool isRunning_ = false;
    std::shared_ptr<Run> run_;
    int runGeneration_ = 0;
    RouterBox routerBox_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// Text for the engine's log lines: the case name, the permission or detail in brackets.
QString describeDictationError(const DictationError& error);

}  // namespace orbly
