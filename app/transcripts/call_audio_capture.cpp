/*
 * Records a call as two tracks, the call's sound mixed from one monitor stream per sink-input and
 * the microphone on its own, and pushes each into its transcript feed. start clears any earlier
 * capture, builds the call side from the plan, then opens the microphone. Stream callbacks pass
 * buffers to one serial queue per side, while failures and silence changes are posted to the main
 * thread. Queued work shares ownership of its side and checks `active`, so a teardown does not
 * have to wait for it.
 */
#include "app/transcripts/call_audio_capture.h"

#include "app/transcripts/call_audio_mixer.h"
#include "app/transcripts/call_silence_watch.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace orbly {

using platform::AudioBuffer;
using platform::AudioCaptureTime;

// One side's audio after the server's thread let it go: touched only on that side's queue,
// except `active`, which goes false when the side is torn down.
struct CallCaptureSide {
    explicit CallCaptureSide(std::shared_ptr<CallTranscriptFeed> feed) : feed(std::move(feed)) {}
    std::shared_ptr<CallTranscriptFeed> feed;
    std::atomic<bool> active{true};
    CallAudioMixer mixer{CallAudioCapture::kCallFormat};
    CallSilenceWatch watch;
    std::function<void(bool silent)> onSilenceChange;

    void ingest(int lane, const AudioBuffer& buffer, AudioCaptureTime time) {
        // Buffers queued before a teardown still arrive here afterwards; the flag drops them. It
        // is atomic because the teardown sets it from outside the queue.
        if (!active || buffer.isEmpty()) {
            return;
        }
        mixer.push(lane, buffer, time, [this](const AudioBuffer& block, AudioCaptureTime at) { deliver(block, at); });
    }
    void remove(int lane, AudioCaptureTime now) {
        if (active) {
            // Closing a lane can also make the mixer give out blocks, so they take the same way as
            // those from ingest.
            mixer.remove(lane, now, [this](const AudioBuffer& block, AudioCaptureTime at) { deliver(block, at); });
        }
    }
    // Silence is judged on the mixed block, not on single streams, and a change is announced
    // before the block reaches the feed. This runs on the call queue, so onSilenceChange has to
    // move to another thread itself.
    void deliver(const AudioBuffer& block, AudioCaptureTime time) {
        if (const auto change = watch.observe(block); change && onSilenceChange) {
            onSilenceChange(*change);
        }
        if (feed) {
            feed->push(block, time);
        }
    }
};

// The microphone is a single stream, so its buffers go to the feed without a mixer or a silence
// watch.
struct MicCaptureSide {
    explicit MicCaptureSide(std::shared_ptr<CallTranscriptFeed> feed) : feed(std::move(feed)) {}
    std::shared_ptr<CallTranscriptFeed> feed;
    std::atomic<bool> active{true};
};

namespace {

bool planHas(const CallTapPlan& plan, std::int32_t pid) {
    return std::ranges::find(plan.processIDs, pid) != plan.processIDs.end();
}

}  // namespace

// Held by a shared pointer so that callbacks and posted tasks can keep a weak reference and do
// nothing once the capture is gone.
struct CallAudioCapture::Private : std::enable_shared_from_this<Private> {
    struct Tap {
        int lane = 0;
        std::unique_ptr<platform::CallAudioRecordStream> stream;
    };

    std::unique_ptr<platform::CallAudioStreams> streams;
    platform::AudioObjects& objects;
    std::int32_t ownPID;
    // Cleared by the owner's destructor; report then has nobody to tell.
    CallAudioCapture* owner = nullptr;
    CallTapPlan plan = CallTapPlan::unavailable();

    // Stream callbacks hold plain pointers to these queues. Members are destroyed in reverse
    // order, so the queues must stay declared above `taps` and `micStream` to outlive the streams.
    SerialQueue callQueue{"app.corvana.orbly.callTap"};
    SerialQueue micQueue{"app.corvana.orbly.callTap.mic"};

    std::shared_ptr<CallCaptureSide> call;
    std::map<std::uint32_t, Tap> taps;  // by sink-input
    // Never reset, so a lane number stands for one opening of a stream, not just for a sink-input;
    // tapFailed depends on that.
    int nextLane = 1;
    std::shared_ptr<MicCaptureSide> mic;
    std::unique_ptr<platform::CallAudioRecordStream> micStream;
    platform::AudioFormat micFormat;
    QString micSource;  // the source micStream records
    std::uint64_t micSerial = 0;  // names the stream whose failure counts
    // The microphone state last reported, which keeps lost and back events alternating.
    bool microphoneMissing = false;
    std::unique_ptr<platform::AudioListener> processListener;

    Private(std::unique_ptr<platform::CallAudioStreams> streams, platform::AudioObjects& objects, std::int32_t ownPID)
        : streams(std::move(streams)), objects(objects), ownPID(ownPID) {}

    void report(Event event) {
        if (owner && owner->onEvent) {
            // Called through a copy, so a handler that replaces or clears onEvent does not destroy
            // the function it is running in.
            auto notify = owner->onEvent;
            notify(event);
        }
    }

    bool wants(const CallTapPlan& wanted, const platform::CallAudioStreams::SinkInput& input) const {
        switch (wanted.kind) {
        case CallTapPlan::Kind::processes:
            return input.pid && planHas(wanted, *input.pid);
        case CallTapPlan::Kind::systemWideExcludingSelf:
            // An input without a pid is captured here, because an empty optional is unequal to any
            // number. Under a processes plan the same input is left out.
            return input.pid != ownPID;
        case CallTapPlan::Kind::unavailable:
            return false;
        }
        return false;
    }

    // Opens the monitor stream of one sink-input into the call side; the server's error code
    // when it cannot.
    std::expected<void, int> openTap(std::uint32_t sinkInput) {
        const int lane = nextLane++;
        // The stream stays tied to the side it was opened for. Should retarget put a new side in
        // `call`, late buffers still go to the old one, which drops them.
        auto side = call;
        SerialQueue* queue = &callQueue;
        auto opened = streams->recordSinkInput(
            sinkInput, kCallFormat, kCallFragmentFrames,
            [side, queue, lane](AudioBuffer&& buffer, AudioCaptureTime time) {
                queue->async([side, lane, buffer = std::move(buffer), time] { side->ingest(lane, buffer, time); });
            },
            [weak = weak_from_this(), sinkInput, lane] {
                // The failure is handled in a later main-thread task, because handling it destroys
                // the very stream whose callback is running here.
                postToMainThread(QCoreApplication::instance(), [weak, sinkInput, lane] {
                    if (auto self = weak.lock()) {
                        self->tapFailed(sinkInput, lane);
                    }
                });
            });
        if (!opened) {
            return std::unexpected(opened.error());
        }
        taps[sinkInput] = Tap{lane, std::move(*opened)};
        callQueue.async([side, lane] { side->mixer.add(lane); });
        return {};
    }

    void dropTap(std::map<std::uint32_t, Tap>::iterator tap) {
        // The lane is copied out before erase invalidates the iterator. Its removal is queued
        // behind the buffers already waiting, so those are mixed before the lane closes.
        const int lane = tap->second.lane;
        taps.erase(tap);
        callQueue.async([side = call, lane] { side->remove(lane, platform::monotonicCaptureTime()); });
    }

    // A monitor stream failed: the sink-input moved to another sink (opened again on that
    // sink's monitor) or went (dropped).
    void tapFailed(std::uint32_t sinkInput, int lane) {
        const auto tap = taps.find(sinkInput);
        // The task may run after the sink-input was opened again: a failure of lane 3 is ignored
        // when the entry now holds lane 5.
        if (!call || tap == taps.end() || tap->second.lane != lane) {
            return;
        }
        dropTap(tap);
        // If the list cannot be read, the sink-input counts as gone and its tap stays dropped.
        const auto inputs = streams->sinkInputs().value_or(std::vector<platform::CallAudioStreams::SinkInput>{});
        const bool exists = std::ranges::any_of(inputs, [sinkInput](const auto& input) { return input.index == sinkInput; });
        if (!exists) {
            return;
        }
        // The reopened stream gets a new lane. If opening fails, the sink-input is no longer in
        // `taps`, so the next sinkInputsChanged can try it again under the plan.
        if (const auto reopened = openTap(sinkInput); !reopened) {
            qCWarning(lcCallTranscript) << "call stream not reopened:" << reopened.error();
        }
    }

    // Sink-inputs came or went: new ones of the plan join, as a tap follows its processes.
    void sinkInputsChanged() {
        if (!call) {
            return;
        }
        const auto inputs = streams->sinkInputs();
        // An unreadable list is no proof that streams ended, so the open taps stay.
        if (!inputs) {
            return;
        }
        for (auto tap = taps.begin(); tap != taps.end();) {
            const std::uint32_t index = tap->first;
            const bool exists = std::ranges::any_of(*inputs, [index](const auto& input) { return input.index == index; });
            if (exists) {
                ++tap;
            } else {
                // The iterator moves on before dropTap erases the entry; erasing from a map leaves
                // iterators to other entries valid.
                auto gone = tap++;
                dropTap(gone);
            }
        }
        for (const auto& input : *inputs) {
            // Checking `taps` keeps a running stream from being recorded twice. An input whose
            // earlier opening failed is not in it and gets another try.
            if (wants(plan, input) && !taps.contains(input.index)) {
                if (const auto opened = openTap(input.index); !opened) {
                    qCWarning(lcCallTranscript) << "call stream not opened:" << opened.error();
                }
            }
        }
    }

    // Expects the previous call side to be torn down already, as start and retarget both do. The
    // plan comes as an argument because retarget stores it only once the build has succeeded.
    std::expected<void, CallTranscriptFailure> buildCall(const CallTapPlan& wanted,
                                                         std::shared_ptr<CallTranscriptFeed> feed) {
        if (!wanted.canCapture()) {
            return std::unexpected(CallTranscriptFailure::noCallAudio());
        }
        const auto inputs = streams->sinkInputs();
        if (!inputs) {
            return std::unexpected(CallTranscriptFailure::unsupportedSystem());
        }
        std::vector<std::uint32_t> chosen;
        for (const auto& input : *inputs) {
            if (wants(wanted, input)) {
                chosen.push_back(input.index);
            }
        }
        // None of the plan's processes plays yet (the call app opens its stream later, or
        // again after the sound server restarted): its streams join as they appear.
        call = std::make_shared<CallCaptureSide>(std::move(feed));
        // Set before the first tap opens, since the call queue reads it from then on. The
        // reference is weak because this object owns the side that owns the function; a strong one
        // would keep both alive for good.
        call->onSilenceChange = [weak = weak_from_this()](bool silent) {
            postToMainThread(QCoreApplication::instance(), [weak, silent] {
                if (auto self = weak.lock()) {
                    self->report(silent ? Event::callTrackSilent : Event::callTrackAudible);
                }
            });
        };
        // All or nothing: one stream that cannot be opened closes those opened before it. For
        // streams that join later, sinkInputsChanged logs the failure and keeps the rest.
        for (const std::uint32_t index : chosen) {
            if (const auto opened = openTap(index); !opened) {
                tearDownCall();
                return std::unexpected(CallTranscriptFailure::tapFailed(opened.error()));
            }
        }
        return {};
    }

    void tearDownCall() {
        taps.clear();
        if (call) {
            // Tasks still in the queue share ownership of the side, so it outlives this reset.
            // They find the flag false and pass nothing more to the old feed.
            call->active = false;
            call.reset();
        }
    }

    std::expected<void, CallTranscriptFailure> startMicrophone(std::shared_ptr<CallTranscriptFeed> feed) {
        const auto busy = CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::microphoneBusy));
        const auto format = streams->defaultSourceFormat();
        if (!format || !(format->sampleRate > 0) || format->channels <= 0) {
            return std::unexpected(busy);
        }
        // openMicrophone reads both `mic` and `micFormat`, so they are set first. On failure `mic`
        // is cleared again, which keeps isRunning false.
        mic = std::make_shared<MicCaptureSide>(std::move(feed));
        micFormat = *format;
        const auto source = streams->defaultSourceName();
        if (!source || !openMicrophone(*source)) {
            mic.reset();
            return std::unexpected(busy);
        }
        return {};
    }

    // The microphone's stream on the source, in the format it started with (the server
    // converts another source's sound to it), so the engine sees one format all along.
    bool openMicrophone(const QString& source) {
        // Each attempt takes a new number. If stream 1 reports its failure after stream 2 was
        // opened, 1 no longer matches and the report is ignored.
        const std::uint64_t serial = ++micSerial;
        auto side = mic;
        SerialQueue* queue = &micQueue;
        auto opened = streams->recordSource(
            source, micFormat, microphoneFragmentFrames(micFormat),
            [side, queue](AudioBuffer&& buffer, AudioCaptureTime time) {
                queue->async([side, buffer = std::move(buffer), time] {
                    if (side->active && side->feed && !buffer.isEmpty()) {
                        side->feed->push(buffer, time);
                    }
                });
            },
            [weak = weak_from_this(), serial] {
                postToMainThread(QCoreApplication::instance(), [weak, serial] {
                    if (auto self = weak.lock()) {
                        self->microphoneFailed(serial);
                    }
                });
            });
        if (!opened) {
            qCWarning(lcCallTranscript) << "microphone stream not opened:" << opened.error();
            return false;
        }
        micStream = std::move(*opened);
        micSource = source;
        return true;
    }

    // The source went (unplugged, its module unloaded): the default one that follows it.
    void microphoneFailed(std::uint64_t serial) {
        // The serial alone is not enough: when followDefaultSource closes the stream and finds no
        // default source, the number stays the same while `micStream` is empty.
        if (!mic || serial != micSerial || !micStream) {
            return;
        }
        qCWarning(lcCallTranscript).noquote() << QStringLiteral("microphone %1 lost").arg(micSource);
        // Closed and cleared first, because followDefaultSource returns early while a stream is
        // open on a source of the same name.
        micStream.reset();
        micSource.clear();
        followDefaultSource();
    }

    // Keeps the microphone on the default source: reopened on a new default, and reported
    // missing while there is none to open.
    void followDefaultSource() {
        if (!mic) {
            return;
        }
        const auto source = streams->defaultSourceName();
        if (micStream && source == micSource) {
            return;
        }
        micStream.reset();
        micSource.clear();
        const bool opened = source && openMicrophone(*source);
        if (opened) {
            qCInfo(lcCallTranscript).noquote() << QStringLiteral("microphone now %1").arg(*source);
        }
        // Equal values mean news: opened while missing reports back, not opened while not missing
        // reports lost. A switch from one working source to another has true and false here and
        // reports nothing.
        if (opened == microphoneMissing) {
            microphoneMissing = !opened;
            report(opened ? Event::microphoneBack : Event::microphoneLost);
        }
    }

    void checkProcesses() {
        // Other plans name no processes whose end could be noticed.
        if (plan.kind != CallTapPlan::Kind::processes) {
            return;
        }
        const auto listed = CallAudioCapture::audioProcesses(objects);
        const bool anyLeft = std::ranges::any_of(listed, [this](const AudioProcessInfo& info) {
            return planHas(plan, info.pid);
        });
        // Only reports; the streams stay open until the owner calls stop or retarget.
        if (!anyLeft) {
            report(Event::callProcessesGone);
        }
    }

    void stop() {
        if (mic) {
            // The flag falls before the stream closes, so buffers still queued no longer reach the
            // feed.
            mic->active = false;
        }
        micStream.reset();
        micSource.clear();
        mic.reset();
        microphoneMissing = false;
        // With `call` empty, later sink-input changes are ignored, although the plan keeps its
        // last value.
        tearDownCall();
        processListener.reset();
    }
};

CallAudioCapture::CallAudioCapture(std::unique_ptr<platform::CallAudioStreams> streams,
                                   platform::AudioObjects& objects, std::int32_t ownPID)
    : d_(std::make_shared<Private>(std::move(streams), objects, ownPID)) {
    d_->owner = this;
    // The streams belong to Private, so a strong pointer in their hooks would be a cycle that
    // never frees either.
    d_->streams->onSinkInputsChanged = [weak = std::weak_ptr<Private>(d_)] {
        if (auto self = weak.lock()) {
            self->sinkInputsChanged();
        }
    };
    d_->streams->onSourcesChanged = [weak = std::weak_ptr<Private>(d_)] {
        if (auto self = weak.lock()) {
            self->followDefaultSource();
        }
    };
}

CallAudioCapture::~CallAudioCapture() {
    d_->stop();
    // Private can outlive this object for as long as a running task holds it, for example when an
    // event handler destroys the capture. Its hooks and owner pointer are therefore cleared too.
    d_->streams->onSinkInputsChanged = nullptr;
    d_->streams->onSourcesChanged = nullptr;
    d_->owner = nullptr;
}

std::expected<void, CallTranscriptFailure> CallAudioCapture::start(const CallTapPlan& plan,
                                                                   std::shared_ptr<CallTranscriptFeed> call,
                                                                   std::shared_ptr<CallTranscriptFeed> you) {
    // A second start replaces the running capture, and later failures have only this call's own
    // parts to undo.
    stop();
    if (!d_->streams->answers()) {
        return std::unexpected(CallTranscriptFailure::unsupportedSystem());
    }
    d_->plan = plan;
    if (auto built = d_->buildCall(plan, std::move(call)); !built) {
        return built;
    }
    if (auto started = d_->startMicrophone(std::move(you)); !started) {
        // Without a microphone the call side just built is closed as well, so a start ends with
        // both sides or neither.
        stop();
        return started;
    }
    if (plan.kind == CallTapPlan::Kind::processes) {
        d_->processListener = platform::AudioListener::make(
            d_->objects, platform::kAudioSystemObject, {platform::AudioSelector::processObjects}, nullptr,
            [weak = std::weak_ptr<Private>(d_)] {
                // The check runs as a main-thread task that looks the capture up again, so a
                // change arriving after its end does nothing.
                postToMainThread(QCoreApplication::instance(), [weak] {
                    if (auto self = weak.lock()) {
                        self->checkProcesses();
                    }
                });
            });
    }
    qCInfo(lcCallTranscript, "capture started (%s)", plan.isSystemWide() ? "system-wide" : "processes");
    return {};
}

void CallAudioCapture::stop() { d_->stop(); }

void CallAudioCapture::retarget(const CallTapPlan& plan, std::shared_ptr<CallTranscriptFeed> call) {
    // With the same plan, one that cannot capture, or no call side running, everything stays as it
    // is and the given feed goes unused.
    if (plan == d_->plan || !plan.canCapture() || !d_->call) {
        return;
    }
    // Only the call side is replaced; the microphone records on into its own feed without a gap.
    d_->tearDownCall();
    if (const auto built = d_->buildCall(plan, std::move(call)); !built) {
        qCCritical(lcCallTranscript) << "retarget failed";
        return;
    }
    d_->plan = plan;
}

std::int64_t CallAudioCapture::microphoneFragmentFrames(platform::AudioFormat format) {
    // At least one frame, even for a rate so low that the product rounds to 0.
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::lround(format.sampleRate * kFragmentSeconds)));
}

CallTapPlan CallAudioCapture::plan() const { return d_->plan; }

// The microphone side stands for the whole capture. It stays set while the source is lost, so a
// capture waiting for a new microphone still counts as running.
bool CallAudioCapture::isRunning() const { return d_->mic != nullptr; }

// An empty synchronous task on a serial queue returns after the work queued before it, so buffers
// handed over before this call have been processed by then.
void CallAudioCapture::drain() {
    (void)d_->callQueue.sync([] {});
    (void)d_->micQueue.sync([] {});
}

std::vector<AudioProcessInfo> CallAudioCapture::audioProcesses(platform::AudioObjects& objects) {
    using platform::AudioSelector::processBundleID;
    using platform::AudioSelector::processObjects;
    using platform::AudioSelector::processPID;
    std::vector<AudioProcessInfo> list;
    const auto ids = objects.readIDs(platform::kAudioSystemObject, {processObjects});
    if (!ids) {
        return list;
    }
    for (const std::uint32_t id : *ids) {
        const auto pid = objects.readUInt32(id, {processPID});
        // A process whose pid cannot be read is left out; the others are still listed.
        if (!pid) {
            continue;
        }
        auto bundleID = objects.readString(id, {processBundleID});
        // An empty identifier becomes no value, so callers have one case to test for a missing
        // one.
        if (bundleID && bundleID->isEmpty()) {
            bundleID.reset();
        }
        list.push_back({static_cast<std::int32_t>(*pid), std::move(bundleID)});
    }
    return list;
}

}  // namespace orbly
