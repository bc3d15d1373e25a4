#include "platform/audio/pulse_call_audio_streams.h"

#include "platform/audio/pulse_threaded_context.h"

#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QString>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <charconv>
#include <cstring>
#include <map>
#include <string>

namespace orbly::platform {
namespace {

constexpr const char* kStreamName = "Orbly call transcript";

std::optional<std::int32_t> pidProperty(const pa_proplist* properties) {
    const char* text = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (!text) {
        return std::nullopt;
    }
    std::int32_t pid = 0;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, pid);
    if (error != std::errc{} || last != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace

struct PulseCallAudioStreams::Private : std::enable_shared_from_this<Private> {
    std::chrono::milliseconds timeout;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Main thread only: cleared when the owner goes.
    PulseCallAudioStreams* owner = nullptr;

    ~Private() {
        if (!loop) {
            return;
        }
        pa_threaded_mainloop_lock(loop);
        dropContext();
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    // Loop locked.
    void dropContext() { pulse::dropContext(context); }

    // Loop locked: waits for `done`, or the timeout.
    bool waitFor(const std::function<bool()>& done) { return pulse::waitFor(loop, timeout, done); }

    // Loop locked: waits for an operation whose callbacks set `done`; false when it did
    // not finish in time.
    template <typename Done>
    bool finish(pa_operation* op, Done done) {
        if (!op) {
            return false;
        }
        const bool answered = waitFor(done);
        if (!answered) {
            pa_operation_cancel(op);
        }
        pa_operation_unref(op);
        return answered;
    }

    // Loop locked. A context that answers, made on first use and after the server went.
    bool ensureContext() {
        return pulse::ensureContext(
            loop, context, kStreamName, timeout,
            [](pa_context*, void* userdata) { pa_threaded_mainloop_signal(static_cast<Private*>(userdata)->loop, 0); },
            &Private::onEvent, this,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE |
                                                PA_SUBSCRIPTION_MASK_SERVER));
    }

    int lastError() const { return context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED; }

    static void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        // A sink-input's or source's own changes (volume, state) change nothing here; the
        // server's change is the default source or sink.
        std::function<void()> PulseCallAudioStreams::*which = nullptr;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT && kind != PA_SUBSCRIPTION_EVENT_CHANGE) {
            which = &PulseCallAudioStreams::onSinkInputsChanged;
        } else if ((facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE) ||
                   facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            which = &PulseCallAudioStreams::onSourcesChanged;
        }
        if (!which) {
            return;
        }
        postToMainThread(QCoreApplication::instance(), [weak = d->weak_from_this(), which] {
            auto self = weak.lock();
            if (self && self->owner && self->owner->*which) {
                auto notify = self->owner->*which;
                notify();
            }
        });
    }

    // Loop locked.
    std::optional<std::vector<SinkInput>> readSinkInputs() {
        if (!ensureContext()) {
            return std::nullopt;
        }
        struct Lists {
            pa_threaded_mainloop* loop = nullptr;
            bool inputsDone = false;
            bool clientsDone = false;
            std::vector<SinkInput> inputs;
            std::vector<std::uint32_t> inputClients;
            std::map<std::uint32_t, std::int32_t> clientPIDs;
        } lists;
        lists.loop = loop;
        pa_operation* inputs = pa_context_get_sink_input_info_list(
            context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
                auto* out = static_cast<Lists*>(userdata);
                if (eol == 0 && info) {
                    out->inputs.push_back({info->index, pidProperty(info->proplist), info->sink});
                    out->inputClients.push_back(info->client);
                    return;
                }
                out->inputsDone = true;
                pa_threaded_mainloop_signal(out->loop, 0);
            },
            &lists);
        if (!finish(inputs, [&lists] { return lists.inputsDone; })) {
            return std::nullopt;
        }
        pa_operation* clients = pa_context_get_client_info_list(
            context,
            [](pa_context*, const pa_client_info* info, int eol, void* userdata) {
                auto* out = static_cast<Lists*>(userdata);
                if (eol == 0 && info) {
                    if (const auto pid = pidProperty(info->proplist)) {
                        out->clientPIDs[info->index] = *pid;
                    }
                    return;
                }
                out->clientsDone = true;
                pa_threaded_mainloop_signal(out->loop, 0);
            },
            &lists);
        if (!finish(clients, [&lists] { return lists.clientsDone; })) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < lists.inputs.size(); ++i) {
            if (!lists.inputs[i].pid) {
                if (const auto found = lists.clientPIDs.find(lists.inputClients[i]); found != lists.clientPIDs.end()) {
                    lists.inputs[i].pid = found->second;
                }
            }
        }
        return lists.inputs;
    }

    // Loop locked: the name of the monitor source of the sink a sink-input plays to.
    std::optional<std::string> monitorOf(std::uint32_t sinkInput) {
        struct Answer {
            pa_threaded_mainloop* loop = nullptr;
            bool done = false;
            std::optional<std::uint32_t> sink;
            std::optional<std::string> monitor;
        } answer;
        answer.loop = loop;
        pa_operation* input = pa_context_get_sink_input_info(
            context, sinkInput,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
                auto* out = static_cast<Answer*>(userdata);
                if (eol == 0 && info) {
                    out->sink = info->sink;
                    return;
                }
                out->done = true;
                pa_threaded_mainloop_signal(out->loop, 0);
            },
            &answer);
        if (!finish(input, [&answer] { return answer.done; }) || !answer.sink) {
            return std::nullopt;
        }
        answer.done = false;
        pa_operation* sink = pa_context_get_sink_info_by_index(
            context, *answer.sink,
            [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                auto* out = static_cast<Answer*>(userdata);
                if (eol == 0 && info) {
                    if (info->monitor_source_name) {
                        out->monitor = info->monitor_source_name;
                    }
                    return;
                }
                out->done = true;
                pa_threaded_mainloop_signal(out->loop, 0);
            },
            &answer);
        if (!finish(sink, [&answer] { return answer.done; })) {
            return std::nullopt;
        }
        return answer.monitor;
    }
};

namespace {

// One record stream: the loop thread copies and hands on what it reads.
class PulseRecordStream final : public CallAudioRecordStream {
public:
    PulseRecordStream(std::shared_ptr<PulseCallAudioStreams::Private> d, AudioFormat format,
                      CallAudioStreams::Handler handler, CallAudioStreams::Failed failed)
        : d_(std::move(d)), format_(format), handler_(std::move(handler)), failed_(std::move(failed)) {}

    ~PulseRecordStream() override {
        pa_threaded_mainloop_lock(d_->loop);
        close();
        pa_threaded_mainloop_unlock(d_->loop);
    }

    // Loop locked. The error code of the failing step, -1 for a format the stream cannot carry.
    int open(const char* device, std::optional<std::uint32_t> sinkInput, std::int64_t fragmentFrames) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(format_.sampleRate),
                                  static_cast<std::uint8_t>(format_.channels)};
        pa_channel_map map;
        if (!pa_sample_spec_valid(&spec) || !pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) {
            return -1;
        }
        stream_ = pa_stream_new(d_->context, kStreamName, &spec, &map);
        if (!stream_) {
            return d_->lastError();
        }
        pa_stream_set_state_callback(stream_, &PulseRecordStream::onState, this);
        pa_stream_set_read_callback(stream_, &PulseRecordStream::onRead, this);
        if (sinkInput && pa_stream_set_monitor_stream(stream_, *sinkInput) < 0) {
            return d_->lastError();
        }
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(fragmentFrames) * static_cast<std::uint32_t>(pa_frame_size(&spec));
        // No latency adjustment: the server hands over a fragment at a time without turning
        // the source (a sink's monitor, so the sink) to that latency, which woke every thread
        // involved four times as often for the same sound.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream_, device, &attr, flags) < 0) {
            return d_->lastError();
        }
        if (!d_->waitFor([this] {
                const auto state = pa_stream_get_state(stream_);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            })) {
            return PA_ERR_TIMEOUT;
        }
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            return d_->lastError();
        }
        const pa_sample_spec* got = pa_stream_get_sample_spec(stream_);
        if (!got || !pa_sample_spec_equal(got, &spec)) {
            return -1;
        }
        ready_ = true;
        return 0;
    }

    // Loop locked: nothing is reported once it returns.
    void close() {
        if (!stream_) {
            return;
        }
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

private:
    static void onState(pa_stream* s, void* userdata) {
        auto* self = static_cast<PulseRecordStream*>(userdata);
        pa_threaded_mainloop_signal(self->d_->loop, 0);
        const auto state = pa_stream_get_state(s);
        if (self->ready_ && !self->reported_ && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
            self->reported_ = true;
            if (self->failed_) {
                self->failed_();
            }
        }
    }

    static void onRead(pa_stream* s, std::size_t, void* userdata) {
        auto* self = static_cast<PulseRecordStream*>(userdata);
        const auto channels = static_cast<std::size_t>(self->format_.channels);
        const std::size_t frameBytes = sizeof(float) * channels;
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            const std::size_t frames = bytes / frameBytes;
            if (!data || frames == 0) {
                // A hole in the recording, or less than a frame: nothing to copy.
                pa_stream_drop(s);
                continue;
            }
            const AudioCaptureTime time = monotonicCaptureTime();
            AudioBuffer buffer;
            buffer.format = self->format_;
            buffer.frames = static_cast<std::int64_t>(frames);
            buffer.planes.assign(channels, std::vector<float>(frames));
            const auto* samples = static_cast<const float*>(data);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                for (std::size_t c = 0; c < channels; ++c) {
                    buffer.planes[c][frame] = samples[frame * channels + c];
                }
            }
            pa_stream_drop(s);
            self->handler_(std::move(buffer), time);
        }
    }

    std::shared_ptr<PulseCallAudioStreams::Private> d_;
    AudioFormat format_;
    CallAudioStreams::Handler handler_;
    CallAudioStreams::Failed failed_;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    bool reported_ = false;
};

}  // namespace

PulseCallAudioStreams::PulseCallAudioStreams(std::chrono::milliseconds timeout) : d_(std::make_shared<Private>()) {
    d_->timeout = timeout;
    d_->owner = this;
    d_->loop = pa_threaded_mainloop_new();
    if (d_->loop) {
        pa_threaded_mainloop_set_name(d_->loop, "orbly-calltap");
        if (pa_threaded_mainloop_start(d_->loop) < 0) {
            pa_threaded_mainloop_free(d_->loop);
            d_->loop = nullptr;
        }
    }
}

PulseCallAudioStreams::~PulseCallAudioStreams() { d_->owner = nullptr; }

bool PulseCallAudioStreams::answers() {
    if (!d_->loop) {
        return false;
    }
    pa_threaded_mainloop_lock(d_->loop);
    const bool ready = d_->ensureContext();
    pa_threaded_mainloop_unlock(d_->loop);
    return ready;
}

std::optional<std::vector<CallAudioStreams::SinkInput>> PulseCallAudioStreams::sinkInputs() {
    if (!d_->loop) {
        return std::nullopt;
    }
    pa_threaded_mainloop_lock(d_->loop);
    auto inputs = d_->readSinkInputs();
    pa_threaded_mainloop_unlock(d_->loop);
    return inputs;
}

CallAudioStreams::Result<std::unique_ptr<CallAudioRecordStream>> PulseCallAudioStreams::recordSinkInput(
    std::uint32_t sinkInput, AudioFormat format, std::int64_t fragmentFrames, Handler handler, Failed failed) {
    if (!d_->loop) {
        return std::unexpected(PA_ERR_INTERNAL);
    }
    auto stream = std::make_unique<PulseRecordStream>(d_, format, std::move(handler), std::move(failed));
    pa_threaded_mainloop_lock(d_->loop);
    int status = PA_ERR_CONNECTIONREFUSED;
    if (d_->ensureContext()) {
        const auto monitor = d_->monitorOf(sinkInput);
        status = monitor ? stream->open(monitor->c_str(), sinkInput, fragmentFrames) : PA_ERR_NOENTITY;
    }
    if (status != 0) {
        stream->close();
    }
    pa_threaded_mainloop_unlock(d_->loop);
    if (status != 0) {
        return std::unexpected(status);
    }
    return stream;
}

std::optional<AudioFormat> PulseCallAudioStreams::defaultSourceFormat() {
    if (!d_->loop) {
        return std::nullopt;
    }
    struct Answer {
        pa_threaded_mainloop* loop = nullptr;
        bool done = false;
        std::optional<AudioFormat> format;
    } answer;
    answer.loop = d_->loop;
    pa_threaded_mainloop_lock(d_->loop);
    if (d_->ensureContext()) {
        d_->finish(pa_context_get_source_info_by_name(
                       d_->context, "@DEFAULT_SOURCE@",
                       [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                           auto* out = static_cast<Answer*>(userdata);
                           if (eol == 0 && info) {
                               out->format = AudioFormat{static_cast<double>(info->sample_spec.rate),
                                                         static_cast<int>(info->sample_spec.channels)};
                               return;
                           }
                           out->done = true;
                           pa_threaded_mainloop_signal(out->loop, 0);
                       },
                       &answer),
                   [&answer] { return answer.done; });
    }
    pa_threaded_mainloop_unlock(d_->loop);
    return answer.format;
}

std::optional<QString> PulseCallAudioStreams::defaultSourceName() {
    if (!d_->loop) {
        return std::nullopt;
    }
    struct Answer {
        pa_threaded_mainloop* loop = nullptr;
        bool done = false;
        std::optional<QString> name;
    } answer;
    answer.loop = d_->loop;
    pa_threaded_mainloop_lock(d_->loop);
    if (d_->ensureContext()) {
        d_->finish(pa_context_get_server_info(
                       d_->context,
                       [](pa_context*, const pa_server_info* info, void* userdata) {
                           auto* out = static_cast<Answer*>(userdata);
                           if (info && info->default_source_name && *info->default_source_name) {
                               out->name = QString::fromUtf8(info->default_source_name);
                           }
                           out->done = true;
                           pa_threaded_mainloop_signal(out->loop, 0);
                       },
                       &answer),
                   [&answer] { return answer.done; });
    }
    pa_threaded_mainloop_unlock(d_->loop);
    return answer.name;
}

CallAudioStreams::Result<std::unique_ptr<CallAudioRecordStream>> PulseCallAudioStreams::recordSource(
    const QString& source, AudioFormat format, std::int64_t fragmentFrames, Handler handler, Failed failed) {
    if (!d_->loop) {
        return std::unexpected(PA_ERR_INTERNAL);
    }
    const QByteArray device = source.toUtf8();
    auto stream = std::make_unique<PulseRecordStream>(d_, format, std::move(handler), std::move(failed));
    pa_threaded_mainloop_lock(d_->loop);
    const int status =
        d_->ensureContext() ? stream->open(device.constData(), std::nullopt, fragmentFrames) : PA_ERR_CONNECTIONREFUSED;
    if (status != 0) {
        stream->close();
    }
    pa_threaded_mainloop_unlock(d_->loop);
    if (status != 0) {
        return std::unexpected(status);
    }
    return stream;
}

}  // namespace orbly::platform
