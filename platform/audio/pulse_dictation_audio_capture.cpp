/*
 * Records a microphone through PulseAudio and delivers it as planar float buffers. start() opens a
 * stream with the loop locked; the loop thread copies fragments out of it, and a serial queue
 * passes them to the handler. Device changes seen on the loop thread are posted to the main
 * thread, which closes the stream and opens another on a newly chosen source. Two locks guard the
 * state and are taken in one order: the capture lock, then the loop lock. Loop callbacks leave the
 * capture lock alone and post instead, because a thread holding it may be waiting for them.
 */
#include "platform/audio/pulse_dictation_audio_capture.h"

#include "platform/audio/pulse_threaded_context.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <QCoreApplication>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <atomic>
#include <mutex>

namespace orbly::platform {
namespace {

// Refused starts and lost streams are both reported as this one kind.
DictationError captureBusy() { return DictationError::of(DictationError::Kind::microphoneBusy); }

}  // namespace

// Held by shared_ptr so that messages posted to the main thread can keep a weak reference and do
// nothing once the capture is gone.
struct PulseDictationAudioCapture::Private : std::enable_shared_from_this<Private> {
    // What the record callback hands over to: the handler stored when the stream was made.
    // `active` goes false under `mutex` at stop, so no call begins after that.
    struct Tap {
        // Held for the whole handler call, so closing the stream waits for a call in progress. The
        // handler must therefore not call the capture's own methods: stop() would wait for the
        // very call it was made from.
        std::mutex mutex;
        bool active = true;
        DictationAudioCapture::Handler handler;
    };

    // May be empty; that, or an answer of nullopt, means the server's default source. It runs with
    // the capture lock held, so it must not call back into the capture.
    SourceChooser chooseSource;
    // Bounds a single wait, not a whole opening. With 2 s, the source query, the server query and
    // the connection can take 6 s together, besides the context, and the caller is blocked
    // meanwhile.
    std::chrono::milliseconds timeout;
    SerialQueue queue{"orbly.dictation.capture"};

    // The capture's lock: handler, running state, the stream and its owner.
    mutable std::mutex lock;
    // Cleared under the lock by the owner's destructor; read for its onFailure when a restart
    // fails.
    PulseDictationAudioCapture* owner = nullptr;
    bool running = false;
    // Kept beside the tap's copy, so a restart can give the same handler to the next stream.
    Handler handler;
    std::shared_ptr<Tap> tap;

    // Null when the loop could not be made or started; start() then fails, and nothing else here
    // is created.
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // Loop thread (or under the loop lock): what the stream records and the default source
    // it saw at its start.
    std::uint32_t sourceIndex = PA_INVALID_INDEX;
    // These keep their old values after the stream closes, which is why the getters check
    // `running` first.
    QString source;
    QString defaultSource;
    AudioFormat streamFormat;
    // Tells a change of the current stream from one reported for a stream since replaced.
    std::atomic<std::uint64_t> streamGeneration{0};

    ~Private() {
        if (!loop) {
            return;
        }
        // The stream and context go under the loop lock, while their callbacks can still rely on
        // this object. The lock must be released before the loop is stopped, since stopping waits
        // for the loop thread, which needs the lock to finish.
        pa_threaded_mainloop_lock(loop);
        closeStream();
        pulse::dropContext(context);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    // Loop locked: waits for `done`, or the timeout.
    bool waitFor(const std::function<bool()>& done) { return pulse::waitFor(loop, timeout, done); }

    // Loop locked. A context that answers, made on first use and after the server went.
    bool ensureContext() {
        // Callbacks receive a bare `this`, valid because the destructor drops the context first.
        // The mask asks for source events, to see the recorded source removed, and server events,
        // to see the default change.
        return pulse::ensureContext(
            loop, context, "Orbly dictation", timeout, &Private::onContextState, &Private::onEvent, this,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER));
    }

    // Loop locked. The source's index, name and format, and the server's default source.
    struct SourceInfo {
        bool done = false;
        bool found = false;
        std::uint32_t index = PA_INVALID_INDEX;
        QString name;
        pa_sample_spec spec{};
        pa_channel_map map{};
        pa_threaded_mainloop* loop = nullptr;
    };
    bool readSource(const std::optional<QString>& name, SourceInfo& info, QString& serverDefault) {
        info.loop = loop;
        // The server itself resolves this special name to its current default source.
        const QByteArray wanted = name ? name->toUtf8() : QByteArrayLiteral("@DEFAULT_SOURCE@");
        pa_operation* op = pa_context_get_source_info_by_name(
            context, wanted.constData(),
            [](pa_context*, const pa_source_info* source, int eol, void* userdata) {
                auto* out = static_cast<SourceInfo*>(userdata);
                // Called with eol 0 for an entry, then once more with a nonzero eol at the end or
                // on an error. So `done` waits for the last call, and `found` tells whether an
                // entry came. Strings are copied because they last only for the call.
                if (eol == 0 && source) {
                    out->found = true;
                    out->index = source->index;
                    out->name = QString::fromUtf8(source->name);
                    out->spec = source->sample_spec;
                    out->map = source->channel_map;
                    return;
                }
                out->done = true;
                pa_threaded_mainloop_signal(out->loop, 0);
            },
            &info);
        if (!op) {
            return false;
        }
        const bool answered = waitFor([&info] { return info.done; });
        if (!answered) {
            // The callback writes to the caller's local `info`, so after a timeout it must be
            // prevented from running later.
            pa_operation_cancel(op);
        }
        pa_operation_unref(op);
        if (!answered || !info.found) {
            return false;
        }
        struct Server {
            bool done = false;
            QString source;
            pa_threaded_mainloop* loop;
        } server{false, {}, loop};
        if (pa_operation* serverOp = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* about, void* userdata) {
                    auto* out = static_cast<Server*>(userdata);
                    if (about && about->default_source_name) {
                        out->source = QString::fromUtf8(about->default_source_name);
                    }
                    out->done = true;
                    pa_threaded_mainloop_signal(out->loop, 0);
                },
                &server)) {
            const bool known = waitFor([&server] { return server.done; });
            if (!known) {
                pa_operation_cancel(serverOp);
            }
            pa_operation_unref(serverOp);
        }
        // A failed server query leaves the name unset but does not fail the read. The first server
        // event that names a default then counts as a change and restarts the stream.
        serverDefault = server.source;
        return true;
    }

    // Loop locked, capture lock held: a record stream on the chosen source.
    bool openStream(const std::optional<QString>& chosen) {
        if (!ensureContext()) {
            return false;
        }
        SourceInfo info;
        QString serverDefault;
        if (!readSource(chosen, info, serverDefault)) {
            // A chosen source that cannot be read: the default one still records.
            if (!chosen || !readSource(std::nullopt, info, serverDefault)) {
                return false;
            }
        }
        // Zero channels would make the frame size zero, and onRead divides by it.
        if (info.spec.rate == 0 || info.spec.channels == 0) {
            return false;
        }
        // Keeps the source's own rate and channel count and fixes just the sample type,
        // native-endian float, which onRead relies on when it casts the data.
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, info.spec.rate, info.spec.channels};
        // A map that disagrees with the spec, such as 6 positions for 2 channels, would make
        // stream creation fail. With null, PulseAudio uses its default map for the channel count.
        const bool mapFits = pa_channel_map_valid(&info.map) && info.map.channels == spec.channels;
        pa_channel_map* map = mapFits ? &info.map : nullptr;
        pa_stream* made = pa_stream_new(context, "Dictation", &spec, map);
        if (!made) {
            return false;
        }
        // Raised before the callbacks are set, so that changes they report carry the new stream's
        // number.
        ++streamGeneration;
        tap = std::make_shared<Tap>();
        tap->handler = handler;
        // Stored before connecting, so that closeStream() can clean up a failed connection and
        // onStreamState can recognise the stream.
        stream = made;
        sourceIndex = info.index;
        source = info.name;
        defaultSource = serverDefault;
        streamFormat = {static_cast<double>(spec.rate), static_cast<int>(spec.channels)};
        pa_stream_set_state_callback(made, &Private::onStreamState, this);
        pa_stream_set_read_callback(made, &Private::onRead, this);
        pa_stream_set_moved_callback(made, &Private::onMoved, this);
        pa_stream_set_suspended_callback(made, &Private::onSuspended, this);

        const auto frameBytes = static_cast<std::uint32_t>(sizeof(float) * spec.channels);
        pa_buffer_attr attr;
        // The value -1 leaves a field to the server. Only fragsize is chosen here; tlength, prebuf
        // and minreq concern playback.
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        // In bytes: for stereo a frame is 4 * 2 = 8 bytes, so 1024 frames would ask for 8192. The
        // latency flag below has the server fit the source's latency to this size.
        attr.fragsize = static_cast<std::uint32_t>(fragmentFrames(spec.rate)) * frameBytes;
        const QByteArray device = info.name.toUtf8();
        // The wait also ends when the stream fails, hence the second look at the state. A failure
        // reported meanwhile is ignored later, because closeStream() raises the generation.
        if (pa_stream_connect_record(made, device.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0 ||
            !waitFor([made] {
                const auto state = pa_stream_get_state(made);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            }) ||
            pa_stream_get_state(made) != PA_STREAM_READY) {
            closeStream();
            return false;
        }
        return true;
    }

    // Loop locked: the stream goes without reporting anything further.
    void closeStream() {
        // Done before the stream check, and first of all: buffers still queued hold this tap and
        // are discarded once it is inactive. Clearing the handler releases whatever it captured.
        if (tap) {
            std::lock_guard guard(tap->mutex);
            tap->active = false;
            tap->handler = nullptr;
        }
        tap.reset();
        if (!stream) {
            return;
        }
        ++streamGeneration;
        // Disconnecting ends in the terminated state, which onStreamState would otherwise report
        // as a change.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        sourceIndex = PA_INVALID_INDEX;
    }

    // Loop thread: the change goes to the main thread, tagged with the stream it concerns.
    void changed() {
        // Read now, not when the message runs. If stream 1 reports both a removal and a failure,
        // the first message closes it (2) and opens another (3); the second still carries 1 and is
        // dropped.
        const std::uint64_t generation = streamGeneration.load();
        postToMainThread(QCoreApplication::instance(), [weak = weak_from_this(), generation] {
            if (auto self = weak.lock()) {
                self->handleConfigurationChange(generation);
            }
        });
    }

    static void onContextState(pa_context* c, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        // Wakes a waitFor() that is watching the context's state. Without a stream there is
        // nothing to restart, so a failure while connecting is left to the waiting caller.
        pa_threaded_mainloop_signal(d->loop, 0);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)) && d->stream) {
            d->changed();
        }
    }

    static void onStreamState(pa_stream* s, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        pa_threaded_mainloop_signal(d->loop, 0);
        const auto state = pa_stream_get_state(s);
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && s == d->stream) {
            d->changed();
        }
    }

    // The stored index, name and format describe the source it was opened on, so a move leads to a
    // fresh opening.
    static void onMoved(pa_stream*, void* userdata) { static_cast<Private*>(userdata)->changed(); }

    static void onSuspended(pa_stream* s, void* userdata) {
        // The callback fires on resuming too, and the query can return a negative error; only 1
        // means suspended.
        if (pa_stream_is_suspended(s) == 1) {
            static_cast<Private*>(userdata)->changed();
        }
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        if (!d->stream) {
            return;
        }
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE &&
            index == d->sourceIndex) {
            d->changed();
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SERVER) {
            return;
        }
        // The event does not say what changed, so the server is asked. The loop thread must not
        // wait for the answer, which arrives in the callback; releasing the operation does not
        // cancel it.
        if (pa_operation* op = pa_context_get_server_info(
                c,
                [](pa_context*, const pa_server_info* about, void* userdata) {
                    auto* self = static_cast<Private*>(userdata);
                    if (!about || !self->stream) {
                        return;
                    }
                    const QString now = QString::fromUtf8(about->default_source_name ? about->default_source_name : "");
                    // Server events also come for other changes, such as a new default sink;
                    // comparing names ignores those. The new name is stored at once, so a repeated
                    // event posts nothing more.
                    if (now != self->defaultSource) {
                        self->defaultSource = now;
                        self->changed();
                    }
                },
                d)) {
            pa_operation_unref(op);
        }
    }

    // Loop thread: copies every readable fragment and hands it to the serial queue.
    static void onRead(pa_stream* s, std::size_t, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        const int channels = d->streamFormat.channels;
        if (channels <= 0) {
            return;
        }
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            // A failed size query returns the largest size_t, which passes the loop's test, and
            // the peek then fails. Zero bytes means an empty buffer, which must not be dropped.
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            // A hole has a length but no data, and must still be dropped or the next peek would
            // return it again.
            if (!data) {
                // A hole in the recording: nothing to copy.
                pa_stream_drop(s);
                continue;
            }
            // The time of reading, taken once per fragment, not the time of its first sample.
            const AudioCaptureTime time = monotonicCaptureTime();
            const std::size_t frames = bytes / frameBytes;
            AudioBuffer buffer;
            buffer.format = d->streamFormat;
            buffer.frames = static_cast<std::int64_t>(frames);
            buffer.planes.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
            const auto* samples = static_cast<const float*>(data);
            const auto width = static_cast<std::size_t>(channels);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                for (std::size_t c = 0; c < width; ++c) {
                    // Interleaved to planar: in stereo, samples[3] is frame 1, channel 1, and goes
                    // to planes[1][1].
                    buffer.planes[c][frame] = samples[frame * width + c];
                }
            }
            // The data pointer is invalid after this, so the copy has to be complete.
            pa_stream_drop(s);
            if (frames == 0) {
                continue;
            }
            // The tap is captured here, so a buffer stays tied to the stream that read it even if
            // a restart comes before the queue runs it. A slow handler delays the queue, not the
            // loop thread.
            d->queue.async([tap = d->tap, buffer = std::move(buffer), time] {
                if (!tap) {
                    return;
                }
                std::lock_guard guard(tap->mutex);
                if (tap->active && tap->handler) {
                    tap->handler(buffer, time);
                }
            });
        }
    }

    // Main thread: the stream starts again on the input chosen anew; when it cannot, the
    // capture stops and reports it once.
    void handleConfigurationChange(std::uint64_t generation) {
        std::function<void(const DictationError&)> failure;
        {
            std::lock_guard guard(lock);
            // The capture may have stopped, or the stream been replaced, since the message was
            // posted.
            if (!running || generation != streamGeneration.load()) {
                return;
            }
            const std::optional<QString> chosen = chooseSource ? chooseSource() : std::nullopt;
            pa_threaded_mainloop_lock(loop);
            closeStream();
            const bool restarted = openStream(chosen);
            pa_threaded_mainloop_unlock(loop);
            if (restarted) {
                return;
            }
            running = false;
            handler = nullptr;
            if (owner) {
                // Copied under the lock, so the posted call does not touch the owner, which may be
                // destroyed by then.
                failure = owner->onFailure;
            }
        }
        postToMainThread(QCoreApplication::instance(), [failure] {
            if (failure) {
                failure(captureBusy());
            }
        });
    }
};

PulseDictationAudioCapture::PulseDictationAudioCapture(SourceChooser chooseSource, std::chrono::milliseconds timeout)
    : d_(std::make_shared<Private>()) {
    d_->chooseSource = std::move(chooseSource);
    d_->timeout = timeout;
    d_->owner = this;
    d_->loop = pa_threaded_mainloop_new();
    if (d_->loop) {
        pa_threaded_mainloop_set_name(d_->loop, "orbly-dictation");
        // The loop runs from here on, but the server is first contacted by start().
        if (pa_threaded_mainloop_start(d_->loop) < 0) {
            pa_threaded_mainloop_free(d_->loop);
            d_->loop = nullptr;
        }
    }
}

PulseDictationAudioCapture::~PulseDictationAudioCapture() {
    // stop() takes the lock itself, so it has to come before the guard below.
    stop();
    std::lock_guard guard(d_->lock);
    d_->owner = nullptr;
}

std::expected<void, DictationError> PulseDictationAudioCapture::start(Handler handler) {
    std::lock_guard guard(d_->lock);
    // A second start is refused; the running capture and its handler stay as they are.
    if (d_->running || !d_->loop) {
        return std::unexpected(captureBusy());
    }
    // Set before opening, because openStream() copies it into the tap.
    d_->handler = std::move(handler);
    const std::optional<QString> chosen = d_->chooseSource ? d_->chooseSource() : std::nullopt;
    pa_threaded_mainloop_lock(d_->loop);
    const bool opened = d_->openStream(chosen);
    pa_threaded_mainloop_unlock(d_->loop);
    if (!opened) {
        d_->handler = nullptr;
        return std::unexpected(captureBusy());
    }
    // A change reported while the stream was opening carries its current generation, so it is
    // acted on once this lock is free.
    d_->running = true;
    return {};
}

// Can be called when nothing runs. Once it returns, the handler is neither running nor called
// again for that stream. The context stays for the next start.
void PulseDictationAudioCapture::stop() {
    std::lock_guard guard(d_->lock);
    if (d_->loop) {
        pa_threaded_mainloop_lock(d_->loop);
        d_->closeStream();
        pa_threaded_mainloop_unlock(d_->loop);
    }
    d_->running = false;
    d_->handler = nullptr;
}

// The source actually opened, which can differ after a restart.
std::optional<QString> PulseDictationAudioCapture::sourceName() const {
    std::lock_guard guard(d_->lock);
    if (!d_->running || !d_->loop) {
        return std::nullopt;
    }
    pa_threaded_mainloop_lock(d_->loop);
    const QString name = d_->source;
    pa_threaded_mainloop_unlock(d_->loop);
    return name;
}

// A restart can change this, say from 48000 Hz stereo to 16000 Hz mono; each buffer carries its
// own format, so a handler should go by that.
std::optional<AudioFormat> PulseDictationAudioCapture::format() const {
    std::lock_guard guard(d_->lock);
    if (!d_->running || !d_->loop) {
        return std::nullopt;
    }
    pa_threaded_mainloop_lock(d_->loop);
    const AudioFormat format = d_->streamFormat;
    pa_threaded_mainloop_unlock(d_->loop);
    return format;
}

}  // namespace orbly::platform
