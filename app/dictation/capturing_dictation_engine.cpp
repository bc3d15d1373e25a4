/*
 * Runs one dictation at a time over a recogniser. begin builds a router and a Run, starts the
 * capture for microphone input, then starts the backend, whose answer attaches it to the router.
 * finish stops the capture, waits for that answer and for the backend's last result, and conclude
 * picks the terminal event. Cancelling, failing, finishing and destruction all end a run through
 * endRun. Callbacks can arrive late, so they check alive_ for the engine and the generation or the
 * Run pointer for the run.
 */
#include "app/dictation/capturing_dictation_engine.h"

#include "app/dictation/dictation_audio_devices.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_dictation_audio_capture.h"

#include <QCoreApplication>

#include <utility>

namespace orbly {

// What belongs to one run. Pending callbacks share ownership, so a Run can outlive its place in
// run_; comparing the two pointers tells whether it is still current.
struct CapturingDictationEngine::Run {
    DictationRequest request;
    DictationEventStream::Continuation continuation;
    std::shared_ptr<AudioRouter> router;
    std::unique_ptr<platform::DictationAudioCapture> capture;
    bool ducked = false;
    // The value of runGeneration_ when the run began; runFailed compares it, so callbacks can
    // carry a plain number instead of the Run.
    int generation = 0;
    // The start task: unknown while the recogniser starts, then whether it started.
    std::optional<bool> started;
    std::vector<std::function<void(bool)>> startWaiters;
    // The completions of the stops waiting for this run's end: a second stop joins the first,
    // so the recogniser is asked for its end once.
    bool finishing = false;
    std::vector<std::function<void()>> finishWaiters;

    // Calls next at once when the outcome is known, otherwise from settleStart. finish relies on
    // this to work both before and after the recogniser has started.
    void whenStarted(std::function<void(bool)> next) {
        if (started) {
            next(*started);
        } else {
            startWaiters.push_back(std::move(next));
        }
    }
    void settleStart(bool result) {
        started = result;
        // The list is moved out after the result is stored, so a waiter that calls whenStarted
        // again runs directly and does not change the list being walked.
        auto waiters = std::move(startWaiters);
        startWaiters.clear();
        for (auto& waiter : waiters) {
            waiter(result);
        }
    }
};

namespace {

using StartResult = std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>;

// The backend's availability and prepare take a full request, but the engine's callers give only a
// locale; the rest is filled with neutral values for microphone dictation.
DictationRequest requestFor(const DictationLocale& locale) {
    return DictationRequest(locale, DictationContext::unknown(), std::nullopt, DictationPurpose::dictation,
                            DictationAudioInput::microphone(), {});
}

}  // namespace

QString describeDictationError(const DictationError& error) {
    using Kind = DictationError::Kind;
    switch (error.kind) {
    case Kind::permissionDenied:
        return QStringLiteral("permissionDenied(%1)").arg(toString(error.permission));
    case Kind::engine:
        return QStringLiteral("engine(%1)").arg(error.detail);
    case Kind::microphoneBusy:
        return QStringLiteral("microphoneBusy");
    case Kind::noSpeech:
        return QStringLiteral("noSpeech");
    case Kind::secureField:
        return QStringLiteral("secureField");
    case Kind::localeUnavailable:
        return QStringLiteral("localeUnavailable");
    case Kind::assetsMissing:
        return QStringLiteral("assetsMissing");
    case Kind::unsupportedSystem:
        return QStringLiteral("unsupportedSystem");
    case Kind::timeLimit:
        return QStringLiteral("timeLimit");
    case Kind::insertionFailed:
        return QStringLiteral("insertionFailed");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::targetLost:
        return QStringLiteral("targetLost");
    case Kind::engineTookTooLong:
        return QStringLiteral("engineTookTooLong");
    case Kind::engineRefused:
        return QStringLiteral("engineRefused(%1)").arg(error.detail);
    }
    return QStringLiteral("unknown");
}

CapturingDictationEngine::CaptureMaker CapturingDictationEngine::microphoneCaptures(platform::AudioObjects& objects) {
    // The returned maker refers to objects without owning it, so objects must outlive the maker
    // and the choosers it hands to captures.
    return [&objects](bool allowBluetooth) -> std::unique_ptr<platform::DictationAudioCapture> {
        platform::PulseDictationAudioCapture::SourceChooser choose;
        // The chooser stays empty when Bluetooth is allowed. Otherwise it yields the identifier of
        // the preferred non-Bluetooth input, or nothing when there is none.
        if (!allowBluetooth) {
            choose = [&objects]() -> std::optional<QString> {
                const DictationAudioDevices devices(objects);
                const auto input = devices.preferredNonBluetoothInput();
                return input ? devices.deviceUID(*input) : std::nullopt;
            };
        }
        return std::make_unique<platform::PulseDictationAudioCapture>(std::move(choose));
    };
}

CapturingDictationEngine::CapturingDictationEngine(std::shared_ptr<RecognitionBackend> backend,
                                                   Environment environment)
    : backend_(std::move(backend)), environment_(std::move(environment)) {}

CapturingDictationEngine::~CapturingDictationEngine() {
    // Nothing of a run outlives the engine: no more audio, the volume back, the stream ended.
    if (run_ && isRunning_) {
        // endRun resets run_, so this copy keeps the Run, and the finish completions in it, until
        // completeFinishes has posted them.
        const std::shared_ptr<Run> run = run_;
        backend_->cancel();
        endRun(run, DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
        completeFinishes(*run);
    }
}

QString CapturingDictationEngine::id() const { return backend_->id(); }

void CapturingDictationEngine::completeFinishes(Run& run) {
    // The exchange empties the list, so each completion is posted once even if this is called
    // again. Posting with the application as context lets them run after the engine is destroyed.
    for (auto& waiter : std::exchange(run.finishWaiters, {})) {
        postToMainThread(QCoreApplication::instance(), std::move(waiter));
    }
}

void CapturingDictationEngine::availability(const DictationLocale& locale,
                                            std::function<void(DictationAvailability)> completion) {
    backend_->availability(requestFor(locale), std::move(completion));
}

void CapturingDictationEngine::prepare(const DictationLocale& locale,
                                       std::function<void(std::expected<void, DictationError>)> completion) {
    backend_->prepare(requestFor(locale), std::move(completion));
}

std::expected<DictationEventStream, DictationError> CapturingDictationEngine::begin(const DictationRequest& request) {
    // The refusals down to the preflight come before the run is numbered and leave the engine's
    // state as it was.
    if (isRunning_) {
        return std::unexpected(DictationError::of(DictationError::Kind::microphoneBusy));
    }
    const bool microphone = request.audioInput.kind == DictationAudioInput::Kind::microphone;
    if (microphone && environment_.microphoneAuthorization) {
        const MicrophoneAuthorization status = environment_.microphoneAuthorization();
        // Only these two statuses refuse the run; with any other, or without a reader, the capture
        // is tried.
        if (status == MicrophoneAuthorization::restricted || status == MicrophoneAuthorization::denied) {
            return std::unexpected(DictationError::permissionDenied(SystemPermission::microphone));
        }
    }
    if (auto checked = backend_->preflight(request); !checked) {
        return std::unexpected(checked.error());
    }

    auto [stream, continuation] = DictationEventStream::make();
    auto router = std::make_shared<AudioRouter>(continuation);
    const int generation = ++runGeneration_;
    auto run = std::make_shared<Run>(Run{request, continuation, router, nullptr, false, generation, {}, {}, false, {}});
    // Expires with the engine. The callbacks test it on the main thread, where the engine is also
    // destroyed, so a successful test holds for the rest of the call.
    const std::weak_ptr<char> weak = alive_;

    if (microphone) {
        const bool allowBluetooth =
            environment_.settings.boolValue(DictationEngineDefaultsKey::allowBluetoothMicrophone);
        auto capture = environment_.makeCapture ? environment_.makeCapture(allowBluetooth) : nullptr;
        if (!capture) {
            return std::unexpected(DictationError::of(DictationError::Kind::microphoneBusy));
        }
        // The failure is moved to the main thread before any run state is touched. The captured
        // generation lets runFailed ignore it if another run has begun by then.
        capture->onFailure = [this, weak, generation](const DictationError& error) {
            postToMainThread(QCoreApplication::instance(), [this, weak, generation, error] {
                if (weak.lock()) {
                    runFailed(error, generation);
                }
            });
        };
        // The callback owns the router and knows nothing of the engine. Audio may arrive before
        // the recogniser is ready; the router holds it until attach. If the start fails, run_ has
        // not been set, so the engine is free for another begin.
        auto started = capture->start([router](const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) {
            router->ingest(buffer, time);
        });
        if (!started) {
            // No stream was handed out: it ends without a terminal event.
            return std::unexpected(started.error());
        }
        run->capture = std::move(capture);
        // Other audio is lowered only once the capture has started, so a failed start needs no
        // restoring.
        if (environment_.settings.boolValue(DictationEngineDefaultsKey::ducking)) {
            if (environment_.ducking) {
                environment_.ducking->duckOutput(environment_.settings);
            }
            run->ducked = true;
        }
    }

    run_ = run;
    isRunning_ = true;
    // Only a run with external input puts its router in the box. During a microphone run the box
    // is empty and feed drops its buffers, so the two sources cannot mix.
    if (!microphone) {
        routerBox_.setRouter(router);
    }

    RecognitionSink sink;
    // Segments go straight to the router, which accepts them on any thread; failures change the
    // engine's state and so go through the main thread.
    sink.segment = [router](const DictationSegment& segment) { router->deliver(segment); };
    sink.failure = [this, weak, generation](const DictationError& error) {
        postToMainThread(QCoreApplication::instance(), [this, weak, generation, error] {
            if (weak.lock()) {
                runFailed(error, generation);
            }
        });
    };
    // run_ and isRunning_ are set by now, so a completion called before start returns still finds
    // the current run and can end it.
    backend_->start(request, std::move(sink),
                    [this, weak, run](StartResult result) {
                        if (!weak.lock()) {
                            return;
                        }
                        if (result) {
                            // Uses the captured run's router, not that of run_: if this run has
                            // ended meanwhile, its router is closed and ignores the attach.
                            run->router->attach(backend_, *result);
                            run->settleStart(true);
                            return;
                        }
                        // The run fails before the waiters are told. In the other order a waiting
                        // finish would find the run still current and conclude it with its own
                        // event, losing the recogniser's error.
                        runFailed(toDictationError(result.error()), run->generation);
                        run->settleStart(false);
                    });
    return std::move(stream);
}

void CapturingDictationEngine::restoreIfDucked(const Run& run) {
    // ducked stays set after a restore, so a finished run comes here twice, from finish and from
    // endRun; the controller's calls must bear repeating.
    if (!run.ducked) {
        return;
    }
    if (environment_.ducking) {
        environment_.ducking->setOutputDucked(false);
        environment_.ducking->restoreDuckedOutput(environment_.settings);
    }
}

void CapturingDictationEngine::finish(std::function<void()> completion) {
    if (!run_ || !isRunning_) {
        // With nothing to finish the completion is still called, but posted, so it does not run
        // inside finish.
        if (completion) {
            postToMainThread(QCoreApplication::instance(), std::move(completion));
        }
        return;
    }
    const std::shared_ptr<Run> run = run_;
    if (completion) {
        run->finishWaiters.push_back(std::move(completion));
    }
    if (run->finishing) {
        return;
    }
    run->finishing = true;
    // Called once the run has ended or turned out to be stale.
    auto done = [run] { completeFinishes(*run); };
    const double startedAt = environment_.clock->uptime();
    // The microphone stops before the recogniser is asked for its end, so no recorded buffer
    // follows the end of the audio.
    if (run->capture) {
        run->capture->stop();
    }
    // Other audio returns to its level now instead of after the recogniser's wait, which can last
    // the whole timeout.
    restoreIfDucked(*run);
    const std::weak_ptr<char> weak = alive_;
    run->whenStarted([this, weak, run, startedAt, done](bool started) {
        if (!weak.lock()) {
            return;
        }
        // The run was cancelled or failed while this waited. endRun does not call the finish
        // completions, so they are posted from here.
        if (run_ != run) {
            done();
            return;
        }
        if (!started) {
            conclude(run, startedAt, false, done);
            return;
        }
        run->router->drainPending();
        // The backend sets its own limit. Its resume callback and the timer race, and the first
        // one decides timedOut.
        withTimeout(
            backend_->finishTimeout(), [this](std::function<void()> resume) { backend_->endAudio(std::move(resume)); },
            [this, weak, run, startedAt, done](bool timedOut) {
                if (!weak.lock()) {
                    return;
                }
                if (run_ != run) {
                    done();
                    return;
                }
                conclude(run, startedAt, timedOut, done);
            });
    });
}

void CapturingDictationEngine::conclude(const std::shared_ptr<Run>& run, double startedAt, bool timedOut,
                                        std::function<void()> completion) {
    // The uptime is in seconds, so 1.25 becomes 1250 ms. The span includes any wait for the
    // recogniser to start.
    const double milliseconds = (environment_.clock->uptime() - startedAt) * 1000.0;
    qCInfo(lcDictationEngine).noquote() << QStringLiteral("finalised in %1 ms (engine %2)")
                                               .arg(QString::number(milliseconds, 'f', 0), backend_->id());
    // The order of the cases matters. A dictation that timed out without text is too slow, even if
    // the gate heard no speech either. Next, a dictation below the gate's minimum is noSpeech,
    // even if some text came. A timeout past both checks keeps the partial text and counts as
    // finished. Other purposes skip the two failures.
    DictationEvent event = DictationEvent::finished();
    const bool dictation = run->request.purpose == DictationPurpose::dictation;
    if (timedOut && dictation && !run->router->heardText()) {
        // Nothing came at all: the engine was too slow, which is not the same as silence.
        event = DictationEvent::failed(DictationError::of(DictationError::Kind::engineTookTooLong));
    } else if (dictation && !run->router->heardSpeech()) {
        event = DictationEvent::failed(DictationError::of(DictationError::Kind::noSpeech));
    } else if (timedOut) {
        // What the engine heard so far is kept, its last partial text too.
        run->router->keepPartialText();
    }
    // Closes the router, after which it publishes nothing, so the kept partial text has to go out
    // before this. The completions follow the terminal event.
    endRun(run, event);
    completion();
}

void CapturingDictationEngine::withTimeout(double seconds, std::function<void(std::function<void()>)> operation,
                                           std::function<void(bool)> then) {
    // Main thread only, so the flag needs no lock; whichever comes first resumes.
    auto done = std::make_shared<bool>(false);
    auto resume = [done, then](bool timedOut) {
        if (*done) {
            return;
        }
        *done = true;
        then(timedOut);
    };
    // The operation starts before the timer. If it resumes at once, the flag is already set and
    // the timer's call does nothing.
    operation([resume] { resume(false); });
    environment_.scheduler(seconds, [done, resume, seconds] {
        // Returns before the log line, so a recogniser that answered in time is not reported. With
        // a 4 s limit and an answer after 1 s, then gets false at 1 s and the call at 4 s ends
        // here.
        if (*done) {
            return;
        }
        qCCritical(lcDictationEngine).noquote()
            << QStringLiteral("recogniser didn't finalise in %1 s").arg(QString::number(seconds, 'f', 0));
        resume(true);
    });
}

void CapturingDictationEngine::cancel() {
    if (!run_ || !isRunning_) {
        return;
    }
    // The backend is told before the router closes. Finish completions already waiting are left to
    // the callbacks that finish set up.
    backend_->cancel();
    endRun(run_, DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
}

void CapturingDictationEngine::runFailed(const DictationError& error, int generation) {
    // Drops failures that come too late: one from run 3 must not end run 4. When capture and
    // recogniser both fail, the first ends the run and the second finds none.
    if (!run_ || !isRunning_ || run_->generation != generation) {
        return;
    }
    qCCritical(lcDictationEngine).noquote() << QStringLiteral("run failed: %1").arg(describeDictationError(error));
    backend_->cancel();
    endRun(run_, DictationEvent::failed(error));
}

void CapturingDictationEngine::endRun(const std::shared_ptr<Run>& run, const DictationEvent& event) {
    const std::shared_ptr<Run> ending = run;  // `run` may be run_ itself
    // A run with external input has no capture. After a finish this is the second stop of the same
    // capture.
    if (ending->capture) {
        ending->capture->stop();
    }
    restoreIfDucked(*ending);
    // Sends the terminal event and ends the stream. From here the router ignores buffers and
    // segments still on their way from other threads.
    ending->router->close(event);
    // Later feeds find no router. A feeder that fetched it just before still holds a valid one,
    // already closed.
    routerBox_.setRouter(nullptr);
    run_.reset();
    isRunning_ = false;
}

void CapturingDictationEngine::feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) {
    // Touches only the box and the router, each with its own lock, and not run_ or isRunning_,
    // which belong to the main thread.
    if (auto router = routerBox_.router()) {
        router->ingest(buffer, time);
    }
}

}  // namespace orbly
