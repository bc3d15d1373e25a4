/*
 * Keeps a local copy of the PulseAudio server's devices, streams and clients and answers property
 * reads from it, without a round trip. On the loop thread, a finished connection subscribes to
 * events and fetches everything; later events re-read single entries, and both go through
 * update(), which fires the listeners whose value changed. Writes go out through send(), whose
 * answer, when the server accepts, changes the copy the same way. Losing the server empties the
 * copy and starts the retries.
 */
#include "platform/audio/pulse_audio_objects.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/media/pulse_audio_transport.h"
#include "platform/audio/server_socket_watch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

namespace orbly::platform {
namespace {

constexpr std::uint32_t kNoID = 0;

std::uint32_t sinkID(std::uint32_t index) { return PulseAudioObjects::deviceID(true, index); }
std::uint32_t sourceID(std::uint32_t index) { return PulseAudioObjects::deviceID(false, index); }

// Missing text, text that is no number, and zero or negative numbers all give none, which lets
// pidOf() fall back to the pid of the stream's client.
std::optional<std::int32_t> pidProperty(const pa_proplist* list) {
    const char* text = list ? pa_proplist_gets(list, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    bool ok = false;
    const int pid = text ? QByteArray(text).toInt(&ok) : 0;
    return ok && pid > 0 ? std::optional<std::int32_t>(pid) : std::nullopt;
}

template <typename Info>
PulseAudioObjects::Stream stream(const Info& info, std::uint32_t device) {
    // `device` is the server's own sink or source index, not an id made by deviceID(); valueOf()
    // looks it up in `monitorSources`, which holds the same raw indexes.
    return {pidProperty(info.proplist), info.client, device, info.corked != 0};
}

// Listeners that fire whatever the value does: the process list on streams and clients
// coming and going, a process's flags on every change of its streams.
struct Forced {
    std::uint32_t object;
    std::uint32_t selector;
};
using ForcedList = std::vector<Forced>;

QMap<QString, QString> properties(const pa_proplist* list) {
    QMap<QString, QString> result;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key)) {
            result.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        }
    }
    return result;
}

// The loudest channel stands for the device: PA_VOLUME_NORM (65536) reads as 1.0, so channels at
// 16384 and 32768 give 0.5, and an amplified device reads above 1.
float level(const pa_cvolume& volume) {
    return static_cast<float>(static_cast<double>(pa_cvolume_max(&volume)) / PA_VOLUME_NORM);
}

// Waits for one server answer, or gives up at the deadline (the late answer is then
// ignored).
struct Answer {
    // Applied to the copy when the server accepts, in order with its other answers, so
    // reads after a write see it even before the change event comes back.
    std::function<void(bool success)> accepted;
    // Guards `answered` and `success`, which the loop thread writes while the sender waits;
    // `accepted` is set before the request goes out and needs no lock.
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    bool success = false;
};

// Runs on the loop thread. `userdata` is a heap-held shared_ptr of its own, so the answer survives
// a sender that has given up waiting. `accepted` runs before `answered` is set: a sender that
// wakes with success finds the copy already changed.
void onSuccess(pa_context*, int success, void* userdata) {
    auto* holder = static_cast<std::shared_ptr<Answer>*>(userdata);
    if ((*holder)->accepted) {
        (*holder)->accepted(success != 0);
    }
    {
        std::lock_guard lock((*holder)->mutex);
        (*holder)->answered = true;
        (*holder)->success = success != 0;
    }
    (*holder)->done.notify_all();
    delete holder;
}

}  // namespace

// The context, the retry timer and the socket watch are touched on the loop thread or under the
// loop lock; the copy and the listeners are touched under `mutex`, from whichever thread reads or
// writes.
struct PulseAudioObjects::Private {
    std::chrono::milliseconds writeTimeout;
    BundleIDOfProcess bundleIDOf;
    std::mutex bundleMutex;  // one resolver call at a time
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;  // loop thread (or under the loop lock)
    // A lost server is tried again a few times (a restart under way, a socket made just
    // before the server listens), then only when its socket is made anew: no timer runs
    // while no server does.
    static constexpr int kQuickRetries = 4;
    int retries = 0;
    // Non-null while a timer is pending, which keeps a second one from being started.
    pa_time_event* retry = nullptr;
    std::unique_ptr<ServerSocketWatch> watch;
    pa_io_event* watchEvent = nullptr;

    mutable std::mutex mutex;  // taken inside the loop lock, never around it
    Snapshot snapshot;
    struct Registration {
        std::uint32_t object;
        AudioAddress address;
        SerialQueue* queue;
        std::shared_ptr<Block> block;
        // Shared with blocks already queued, so that clearing it stops them after the registration
        // is erased.
        std::shared_ptr<std::atomic<bool>> alive;
    };
    std::map<ListenerID, Registration> listeners;
    ListenerID nextID = 1;

    // Applies a change to the copy and runs the listeners of every address it changed,
    // and of the addresses the change names (when it returns a ForcedList).
    template <typename Change>
    void update(Change&& change) {
        // Held through the change and the comparison, so readers on other threads see the copy
        // before or after a change but not halfway. The change itself must not call has(), a read
        // or device(), which take the same mutex.
        std::lock_guard lock(mutex);
        const Snapshot before = snapshot;
        ForcedList forced;
        if constexpr (std::is_void_v<decltype(change(snapshot))>) {
            change(snapshot);
        } else {
            forced = change(snapshot);
        }
        // Each listener runs at most once per update, even when it is named twice or both named
        // and changed. If the default sink goes from index 0 to index 1, the default-output value
        // goes from 2 to 4 and its listener runs, while one on the device list, unchanged, does
        // not.
        for (const auto& [id, registration] : listeners) {
            const bool named = std::any_of(forced.begin(), forced.end(), [&registration](const Forced& f) {
                return f.object == registration.object && f.selector == registration.address.selector;
            });
            if (named || valueOf(before, registration.object, registration.address) !=
                             valueOf(snapshot, registration.object, registration.address)) {
                dispatch(registration);
            }
        }
    }

    // The change of one stream (none: removed), naming the listeners it fires.
    static ForcedList changeStream(Snapshot& s, bool sinkInput, std::uint32_t index, std::optional<Stream> now) {
        auto& streams = sinkInput ? s.sinkInputs : s.sourceOutputs;
        const std::uint32_t flag =
            sinkInput ? AudioSelector::processIsRunningOutput : AudioSelector::processIsRunningInput;
        ForcedList forced;
        const auto found = streams.find(index);
        const bool existed = found != streams.end();
        // The old pid is worked out before the entry is replaced or erased, since a stream's pid
        // may change: both the process it leaves and the one it now belongs to are named.
        if (existed) {
            if (const auto pid = pidOf(s, found->second)) {
                forced.push_back({processObject(*pid), flag});
            }
        }
        if (now) {
            streams[index] = *now;
            if (const auto pid = pidOf(s, *now)) {
                forced.push_back({processObject(*pid), flag});
            }
        } else if (existed) {
            streams.erase(found);
        }
        // True when the stream came or went: a new one has `existed` false and a value, a removed
        // one the reverse. A stream that is merely paused has both, so the process list is not
        // named; removing an unknown index has neither.
        if (existed != now.has_value()) {
            forced.push_back({kAudioSystemObject, AudioSelector::processObjects});
        }
        return forced;
    }

    static void dispatch(const Registration& registration) {
        // Captures shared pointers instead of the registration, which may be erased before the
        // block's turn; `alive` is tested when the block runs, not when it is queued.
        auto run = [block = registration.block, alive = registration.alive] {
            if (*alive) {
                (*block)();
            }
        };
        if (registration.queue) {
            registration.queue->async(std::move(run));
        } else {
            postToMainThread(QPointer<QObject>(QCoreApplication::instance()), std::move(run));
        }
    }

    // Call on the loop thread or under the loop lock, with no context left from before: the
    // pointer is overwritten. The callbacks go in before the connection starts, so its first state
    // change is not missed.
    void connect() {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        context = pa_context_new(api, "Orbly");
        if (!context) {
            return;
        }
        pa_context_set_state_callback(context, &Private::onState, this);
        pa_context_set_subscribe_callback(context, &Private::onEvent, this);
        // NOAUTOSPAWN keeps the client library from launching a server itself; an immediate
        // failure takes the same path as a server lost later.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            lost();
        }
    }

    // The server went away (or never came): forget its state and wait for it.
    void lost() {
        if (context) {
            // Cleared first because disconnecting moves the context to the terminated state, and
            // onState() would come back into lost().
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        update([](Snapshot& s) { s = Snapshot{}; });
        scheduleRetry();
    }

    void scheduleRetry() {
        // With no socket there is nothing to try until the watch sees one made.
        if (retry || retries >= kQuickRetries || (watch && !watch->socketExists())) {
            return;
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        timeval when;
        // The wait doubles each time: 250, 500, 1000, then 2000 ms for `retries` 0 to 3, times
        // 1000 for microseconds. After the fourth, `retries` is 4 and no timer starts until a
        // ready connection or a new socket sets it back to 0.
        pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(250 << retries) * 1000);
        ++retries;
        retry = api->time_new(api, &when, &Private::onRetry, this);
    }

    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        // Freed and cleared before connecting: connect() can fail at once and reach
        // scheduleRetry(), which starts no timer while `retry` is set.
        api->time_free(event);
        d->retry = nullptr;
        d->connect();
    }

    void startWatch() {
        watch = std::make_unique<ServerSocketWatch>(ServerSocketWatch::defaultPulseSocket());
        if (watch->fd() < 0) {
            watch.reset();
            return;
        }
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        watchEvent = api->io_new(api, watch->fd(), PA_IO_EVENT_INPUT, &Private::onWatch, this);
    }

    // The socket was made anew: a server has come; try it now, with fresh quick retries.
    static void onWatch(pa_mainloop_api* api, pa_io_event*, int, pa_io_event_flags_t, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        if (!d->watch->consume() || d->context) {
            return;
        }
        // A timer left pending would call connect() again and overwrite the context made below.
        if (d->retry) {
            api->time_free(d->retry);
            d->retry = nullptr;
        }
        d->retries = 0;
        d->connect();
    }

    static void onState(pa_context* context, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            d->retries = 0;
            const auto mask = static_cast<pa_subscription_mask_t>(
                PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
                PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_CLIENT);
            // Subscribing comes first, so that a change made after the lists are read is reported
            // as an event. Dropping the operation reference does not cancel the request.
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) {
                pa_operation_unref(op);
            }
            d->fetchAll();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            d->lost();
            break;
        default:
            break;
        }
    }

    // Sinks and sources first, the server (with the defaults) last, which marks the copy
    // complete: the default devices then resolve to known ids.
    void fetchAll() {
        // Filled by the five list answers and not shared with readers; the server's answer, last
        // in line, copies it into place and frees it.
        auto fresh = new Snapshot;
        struct Job {
            Private* d;
            Snapshot* fresh;
        };
        if (pa_operation* op = pa_context_get_sink_info_list(
                context,
                [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    // `eol` is 0 for an entry, positive at the end of the list and negative on an
                    // error, so the callback runs once more after the last entry; that final call
                    // frees this request's Job.
                    if (eol == 0 && info) {
                        job->fresh->devices[sinkID(info->index)] = sinkDevice(*info);
                    } else {
                        delete job;
                    }
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        }
        if (pa_operation* op = pa_context_get_source_info_list(
                context,
                [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    if (eol == 0 && info) {
                        // A monitor source carries what a sink is playing. It is kept out of the
                        // devices and its index remembered, so that valueOf() does not count
                        // recording from it as microphone use.
                        if (info->monitor_of_sink == PA_INVALID_INDEX) {
                            job->fresh->devices[sourceID(info->index)] = sourceDevice(*info);
                        } else {
                            job->fresh->monitorSources.insert(info->index);
                        }
                    } else {
                        delete job;
                    }
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        }
        if (pa_operation* op = pa_context_get_sink_input_info_list(
                context,
                [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    if (eol == 0 && info) {
                        job->fresh->sinkInputs[info->index] = stream(*info, info->sink);
                    } else {
                        delete job;
                    }
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        }
        if (pa_operation* op = pa_context_get_source_output_info_list(
                context,
                [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    if (eol == 0 && info) {
                        job->fresh->sourceOutputs[info->index] = stream(*info, info->source);
                    } else {
                        delete job;
                    }
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        }
        if (pa_operation* op = pa_context_get_client_info_list(
                context,
                [](pa_context*, const pa_client_info* info, int eol, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    if (eol == 0 && info) {
                        // A client without a pid gets no entry, and its streams, if they name none
                        // themselves, belong to no listed process.
                        if (const auto pid = pidProperty(info->proplist)) {
                            job->fresh->clientPIDs[info->index] = *pid;
                        }
                    } else {
                        delete job;
                    }
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        }
        // Answers arrive in request order: the server's comes after both lists.
        if (pa_operation* op = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* info, void* userdata) {
                    auto* job = static_cast<Job*>(userdata);
                    Snapshot ready = *job->fresh;
                    // Null info means the request failed; the copy then stays marked as not ready
                    // and the system object's values read as none.
                    ready.ready = info != nullptr;
                    if (info) {
                        ready.defaultSink = QString::fromUtf8(info->default_sink_name);
                        ready.defaultSource = QString::fromUtf8(info->default_source_name);
                    }
                    // The whole copy is swapped in one update, so listeners compare one finished
                    // state with another instead of firing as each list comes in.
                    job->d->update([&ready](Snapshot& s) { s = ready; });
                    delete job->fresh;
                    delete job;
                },
                new Job{this, fresh})) {
            pa_operation_unref(op);
        } else {
            delete fresh;
        }
    }

    // Sinks and sources carry the same fields under two types.
    template <typename Info>
    static Device makeDevice(const Info& info, bool sink, bool running) {
        Device device;
        device.sink = sink;
        device.index = info.index;
        device.name = QString::fromUtf8(info.name);
        device.description = QString::fromUtf8(info.description);
        // Some devices have no ports, and `active_port` is then null; the transport is worked out
        // from the properties with an empty port name.
        const QString port = info.active_port ? QString::fromUtf8(info.active_port->name) : QString();
        device.transport = PulseAudioTransport::transport(properties(info.proplist), port);
        device.volume = level(info.volume);
        device.muted = info.mute != 0;
        device.running = running;
        return device;
    }
    static Device sinkDevice(const pa_sink_info& info) { return makeDevice(info, true, info.state == PA_SINK_RUNNING); }
    static Device sourceDevice(const pa_source_info& info) {
        return makeDevice(info, false, info.state == PA_SOURCE_RUNNING);
    }

    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
        auto* d = static_cast<Private*>(userdata);
        // One integer carries both what changed and how. New and changed entries are handled alike
        // below, by reading the entry again; removal is the one kind told apart.
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* op = pa_context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* userdata) {
                        if (!info) {
                            return;
                        }
                        static_cast<Private*>(userdata)->update([info](Snapshot& s) {
                            s.defaultSink = QString::fromUtf8(info->default_sink_name);
                            s.defaultSource = QString::fromUtf8(info->default_source_name);
                        });
                    },
                    d)) {
                pa_operation_unref(op);
            }
            return;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT || facility == PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT ||
            facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
            d->onProcessEvent(context, facility, kind, index);
            return;
        }
        const bool sink = facility == PA_SUBSCRIPTION_EVENT_SINK;
        if (!sink && facility != PA_SUBSCRIPTION_EVENT_SOURCE) {
            return;
        }
        const std::uint32_t id = sink ? sinkID(index) : sourceID(index);
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // A removed entry can no longer be asked for, so its id is computed from the index.
            // For a source, the index sits in `devices` or in `monitorSources`, and erasing the
            // absent one does nothing.
            d->update([id, sink, index](Snapshot& s) {
                s.devices.erase(id);
                if (!sink) {
                    s.monitorSources.erase(index);
                }
            });
            return;
        }
        pa_operation* op = nullptr;
        if (sink) {
            op = pa_context_get_sink_info_by_index(
                context, index,
                [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                    // A device that vanished before the question reached the server answers with a
                    // negative `eol` and no info, and the copy is left alone.
                    if (eol == 0 && info) {
                        const Device device = sinkDevice(*info);
                        static_cast<Private*>(userdata)->update(
                            [&device](Snapshot& s) { s.devices[sinkID(device.index)] = device; });
                    }
                },
                d);
        } else {
            op = pa_context_get_source_info_by_index(
                context, index,
                [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                    if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX) {
                        const Device device = sourceDevice(*info);
                        static_cast<Private*>(userdata)->update(
                            [&device](Snapshot& s) { s.devices[sourceID(device.index)] = device; });
                    } else if (eol == 0 && info) {
                        static_cast<Private*>(userdata)->update(
                            [index = info->index](Snapshot& s) { s.monitorSources.insert(index); });
                    }
                },
                d);
        }
        if (op) {
            pa_operation_unref(op);
        }
    }

    // Sink-inputs, source-outputs and clients: removals at once, the rest read first.
    void onProcessEvent(pa_context* context, unsigned facility, unsigned kind, std::uint32_t index) {
        const bool removed = kind == PA_SUBSCRIPTION_EVENT_REMOVE;
        if (facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
            if (removed) {
                // Streams may take their pid from the client, so its going can change the list of
                // processes; that listener is named whether or not the list differs.
                update([index](Snapshot& s) {
                    s.clientPIDs.erase(index);
                    return ForcedList{{kAudioSystemObject, AudioSelector::processObjects}};
                });
            } else if (pa_operation* op = pa_context_get_client_info(
                           context, index,
                           [](pa_context*, const pa_client_info* info, int eol, void* userdata) {
                               if (eol != 0 || !info) {
                                   return;
                               }
                               const auto pid = pidProperty(info->proplist);
                               static_cast<Private*>(userdata)->update([index = info->index, pid](Snapshot& s) {
                                   if (pid) {
                                       s.clientPIDs[index] = *pid;
                                   } else {
                                       s.clientPIDs.erase(index);
                                   }
                                   return ForcedList{{kAudioSystemObject, AudioSelector::processObjects}};
                               });
                           },
                           this)) {
                pa_operation_unref(op);
            }
            return;
        }
        const bool sinkInput = facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT;
        if (removed) {
            update([sinkInput, index](Snapshot& s) { return changeStream(s, sinkInput, index, std::nullopt); });
            return;
        }
        pa_operation* op = nullptr;
        if (sinkInput) {
            op = pa_context_get_sink_input_info(
                context, index,
                [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
                    if (eol == 0 && info) {
                        const Stream now = stream(*info, info->sink);
                        static_cast<Private*>(userdata)->update(
                            [&now, index = info->index](Snapshot& s) { return changeStream(s, true, index, now); });
                    }
                },
                this);
        } else {
            op = pa_context_get_source_output_info(
                context, index,
                [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
                    if (eol == 0 && info) {
                        const Stream now = stream(*info, info->source);
                        static_cast<Private*>(userdata)->update(
                            [&now, index = info->index](Snapshot& s) { return changeStream(s, false, index, now); });
                    }
                },
                this);
        }
        if (op) {
            pa_operation_unref(op);
        }
    }

    std::optional<Device> device(std::uint32_t id) const {
        // Returns a copy, so callers can go on to send(), whose answer needs this mutex, without
        // holding it.
        std::lock_guard lock(mutex);
        const auto found = snapshot.devices.find(id);
        return found == snapshot.devices.end() ? std::nullopt : std::optional<Device>(found->second);
    }

    // Sends one request under the loop lock and waits for the server's answer.
    template <typename Request>
    bool send(Request&& request, std::function<void(Snapshot&)> change) {
        // Must not run on the loop thread, which has to deliver the answer being waited for, nor
        // with `mutex` held, which `accepted` takes through update().
        auto answer = std::make_shared<Answer>();
        answer->accepted = [this, change = std::move(change)](bool success) {
            if (success) {
                update(change);
            }
        };
        pa_threaded_mainloop_lock(loop);
        pa_operation* op = nullptr;
        // Belongs to onSuccess() once an operation exists; without one, because there is no ready
        // context or the request was refused, it is deleted below.
        auto* holder = new std::shared_ptr<Answer>(answer);
        if (context && pa_context_get_state(context) == PA_CONTEXT_READY) {
            op = request(context, holder);
        }
        // Released before waiting, since the loop thread needs the lock to run the callback.
        pa_threaded_mainloop_unlock(loop);
        if (!op) {
            delete holder;
            return false;
        }
        pa_operation_unref(op);
        std::unique_lock lock(answer->mutex);
        // False after `writeTimeout` means no answer yet, not a refusal: an answer that comes
        // later still updates the copy. The predicate covers an answer that arrived before the
        // wait began and spurious wake-ups.
        answer->done.wait_for(lock, writeTimeout, [&answer] { return answer->answered; });
        return answer->answered && answer->success;
    }
};

PulseAudioObjects::PulseAudioObjects(std::chrono::milliseconds writeTimeout, BundleIDOfProcess bundleIDOf)
    : d_(std::make_unique<Private>()) {
    d_->writeTimeout = writeTimeout;
    d_->bundleIDOf = std::move(bundleIDOf);
    d_->loop = pa_threaded_mainloop_new();
    // Without a loop the copy stays empty: reads give none, and writes are turned down before
    // send(), because no device is known.
    if (!d_->loop) {
        return;
    }
    pa_threaded_mainloop_set_name(d_->loop, "orbly-pulse");
    // The new thread has to take this lock before it can run, so the watch and the context are in
    // place before the first callback.
    pa_threaded_mainloop_lock(d_->loop);
    if (pa_threaded_mainloop_start(d_->loop) >= 0) {
        d_->startWatch();
        d_->connect();
    }
    pa_threaded_mainloop_unlock(d_->loop);
}

PulseAudioObjects::~PulseAudioObjects() {
    if (!d_->loop) {
        return;
    }
    pa_threaded_mainloop_lock(d_->loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(d_->loop);
    if (d_->retry) {
        api->time_free(d_->retry);
        d_->retry = nullptr;
    }
    if (d_->watchEvent) {
        api->io_free(d_->watchEvent);
        d_->watchEvent = nullptr;
    }
    if (d_->context) {
        pa_context_set_state_callback(d_->context, nullptr, nullptr);
        pa_context_set_subscribe_callback(d_->context, nullptr, nullptr);
        pa_context_disconnect(d_->context);
        pa_context_unref(d_->context);
        d_->context = nullptr;
    }
    // Stopping joins the loop thread, which needs the lock to finish, so it is let go first; after
    // the join no callback can reach `d_`.
    pa_threaded_mainloop_unlock(d_->loop);
    pa_threaded_mainloop_stop(d_->loop);
    pa_threaded_mainloop_free(d_->loop);
}

bool PulseAudioObjects::isConnected() const {
    std::lock_guard lock(d_->mutex);
    return d_->snapshot.ready;
}

int PulseAudioObjects::listenerCount() const {
    std::lock_guard lock(d_->mutex);
    return static_cast<int>(d_->listeners.size());
}

// Works on the copy it is given and takes no lock, so callers pass `d_->snapshot` with the mutex
// held. None means the object lacks the address at present; update() compares results from before
// and after a change, so what this returns also decides when listeners fire.
PulseAudioObjects::Value PulseAudioObjects::valueOf(const Snapshot& s, std::uint32_t object, AudioAddress address) {
    using namespace AudioSelector;
    const auto idOf = [&s](const QString& name, bool sink) -> std::uint32_t {
        for (const auto& [id, device] : s.devices) {
            if (device.sink == sink && device.name == name) {
                return id;
            }
        }
        return kNoID;
    };
    if (object == kAudioSystemObject) {
        if (address.scope != AudioScope::global || address.element != 0 || !s.ready) {
            return std::nullopt;
        }
        if (address.selector == defaultOutput || address.selector == defaultInput) {
            const std::uint32_t id = address.selector == defaultOutput ? idOf(s.defaultSink, true)
                                                                       : idOf(s.defaultSource, false);
            // None when the default's name matches no known device, for example when the default
            // source is a monitor, which is not in `devices`.
            return id == kNoID ? Value{} : Value{id};
        }
        if (address.selector == devices) {
            std::vector<std::uint32_t> ids;
            for (const auto& [id, device] : s.devices) {
                ids.push_back(id);
            }
            return Value{ids};
        }
        if (address.selector == processObjects) {
            // A set, so a process with three streams appears once, and in ascending order: the
            // same processes compare equal whatever streams they hold.
            std::set<std::uint32_t> ids;
            for (const auto* streams : {&s.sinkInputs, &s.sourceOutputs}) {
                for (const auto& [index, stream] : *streams) {
                    if (const auto pid = pidOf(s, stream)) {
                        ids.insert(processObject(*pid));
                    }
                }
            }
            return Value{std::vector<std::uint32_t>(ids.begin(), ids.end())};
        }
        return std::nullopt;
    }
    if ((object & kAudioProcessObjectBit) != 0) {
        if (address.scope != AudioScope::global || address.element != 0) {
            return std::nullopt;
        }
        bool listed = false;
        bool input = false;
        bool output = false;
        for (const auto& [index, stream] : s.sinkInputs) {
            if (const auto pid = pidOf(s, stream); pid && processObject(*pid) == object) {
                listed = true;
                // A corked stream is paused. One uncorked stream is enough: with two, one corked
                // and one not, `output` ends up true.
                output = output || !stream.corked;
            }
        }
        for (const auto& [index, stream] : s.sourceOutputs) {
            if (const auto pid = pidOf(s, stream); pid && processObject(*pid) == object) {
                listed = true;
                // Recording from a monitor captures playback, so the process is listed but not
                // shown as using an input.
                input = input || (!stream.corked && !s.monitorSources.contains(stream.device));
            }
        }
        if (!listed) {
            return std::nullopt;
        }
        if (address.selector == processPID) {
            return Value{object & ~kAudioProcessObjectBit};
        }
        if (address.selector == processIsRunningInput) {
            return Value{std::uint32_t{input ? 1u : 0u}};
        }
        if (address.selector == processIsRunningOutput) {
            return Value{std::uint32_t{output ? 1u : 0u}};
        }
        return std::nullopt;
    }
    const auto found = s.devices.find(object);
    if (found == s.devices.end()) {
        return std::nullopt;
    }
    const Device& device = found->second;
    const AudioAddress global{address.selector};
    if (address == global) {
        if (address.selector == uid) {
            return Value{device.name};
        }
        if (address.selector == name) {
            return Value{device.description};
        }
        if (address.selector == transport) {
            return Value{device.transport};
        }
        if (address.selector == hidden) {
            return Value{std::uint32_t{0}};
        }
        if (address.selector == runningSomewhere && !device.sink) {
            return Value{std::uint32_t{device.running ? 1u : 0u}};
        }
        return std::nullopt;
    }
    const std::uint32_t scope = device.sink ? AudioScope::output : AudioScope::input;
    if (address.scope != scope || address.element != 0) {
        return std::nullopt;
    }
    // One stream per device in its own scope: a sink plays, a source (never a monitor
    // here) records.
    if (address.selector == streams) {
        // The device's own id doubles as the id of its single stream, so the list is non-empty in
        // the device's scope and the address is missing in the other.
        return Value{std::vector<std::uint32_t>{object}};
    }
    if (address.selector == mute) {
        return Value{std::uint32_t{device.muted ? 1u : 0u}};
    }
    // A sink answers to `virtualMainVolume` and a source to `volume`; the other name gives none,
    // which isSettable() and the writes then refuse.
    if (address.selector == (device.sink ? virtualMainVolume : volume)) {
        return Value{device.volume};
    }
    return std::nullopt;
}

// Sinks get even ids and sources odd ones, so the two cannot collide: index 0 gives 2 and 3, index
// 5 gives 12 and 13. The largest accepted index, 0x3FFFFFEF, gives 0x7FFFFFE0 and 0x7FFFFFE1;
// higher ones, PA_INVALID_INDEX included, give kNoID instead of overflowing.
std::uint32_t PulseAudioObjects::deviceID(bool sink, std::uint32_t index) {
    // Below kAudioProcessObjectBit, the process objects' range.
    return index < 0x3FFFFFF0u ? index * 2 + (sink ? 2 : 3) : kNoID;
}

std::optional<std::int32_t> PulseAudioObjects::pidOf(const Snapshot& snapshot, const Stream& stream) {
    if (stream.pid) {
        return stream.pid;
    }
    // A client's answer can come after its stream's; until then the stream has no process, and the
    // client's update names the process list.
    const auto found = snapshot.clientPIDs.find(stream.client);
    return found == snapshot.clientPIDs.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
}

bool PulseAudioObjects::has(std::uint32_t object, AudioAddress address) {
    // The system object's addresses stay while the server is away, so that their
    // listeners hear it come back.
    if (object == kAudioSystemObject) {
        return address.scope == AudioScope::global && address.element == 0 &&
               (address.selector == AudioSelector::defaultInput || address.selector == AudioSelector::defaultOutput ||
                address.selector == AudioSelector::devices || address.selector == AudioSelector::processObjects);
    }
    // The bundle ID is not part of the copy, so asking whether it exists runs the resolver, at the
    // full cost of a read.
    if (address.selector == AudioSelector::processBundleID) {
        return readString(object, address).has_value();
    }
    std::lock_guard lock(d_->mutex);
    return valueOf(d_->snapshot, object, address).has_value();
}

bool PulseAudioObjects::isSettable(std::uint32_t object, AudioAddress address) {
    using namespace AudioSelector;
    if (object == kAudioSystemObject) {
        return has(object, address) && address.selector != devices;
    }
    if (!has(object, address)) {
        return false;
    }
    return address.selector == mute || address.selector == volume || address.selector == virtualMainVolume;
}

namespace {
template <typename T>
std::optional<T> as(const PulseAudioObjects::Value& value) {
    // Asking for the wrong type gives none instead of an exception: readFloat32() on `mute`, which
    // holds an integer, returns nothing.
    if (!value || !std::holds_alternative<T>(*value)) {
        return std::nullopt;
    }
    return std::get<T>(*value);
}
}  // namespace

std::optional<std::uint32_t> PulseAudioObjects::readUInt32(std::uint32_t object, AudioAddress address) {
    std::lock_guard lock(d_->mutex);
    return as<std::uint32_t>(valueOf(d_->snapshot, object, address));
}

std::optional<float> PulseAudioObjects::readFloat32(std::uint32_t object, AudioAddress address) {
    std::lock_guard lock(d_->mutex);
    return as<float>(valueOf(d_->snapshot, object, address));
}

std::optional<QString> PulseAudioObjects::readString(std::uint32_t object, AudioAddress address) {
    if (address.selector == AudioSelector::processBundleID) {
        std::optional<std::uint32_t> pid;
        {
            std::lock_guard lock(d_->mutex);
            pid = as<std::uint32_t>(valueOf(d_->snapshot, object, {AudioSelector::processPID, address.scope,
                                                                   address.element}));
        }
        // The resolver reads /proc and desktop files: never under the copy's lock.
        if (!pid || !d_->bundleIDOf) {
            return std::nullopt;
        }
        std::lock_guard lock(d_->bundleMutex);
        return d_->bundleIDOf(static_cast<std::int32_t>(*pid));
    }
    std::lock_guard lock(d_->mutex);
    return as<QString>(valueOf(d_->snapshot, object, address));
}

PulseAudioObjects::BundleIDOfProcess PulseAudioObjects::installedBundleIDs(
    std::unique_ptr<AppIdentityResolver> resolver) {
    // Shared ownership keeps the returned closure copyable, which a captured unique_ptr would not;
    // the resolver lives as long as the last copy.
    std::shared_ptr<AppIdentityResolver> shared = std::move(resolver);
    return [shared](std::int32_t pid) -> std::optional<QString> {
        AppIdentityHints hints;
        hints.pid = pid;
        const AppIdentity identity = shared->resolve(hints);
        const QString program = QFileInfo(identity.executable).fileName();
        // An identity counts when it has a desktop file or its program name has a known
        // counterpart: for /usr/bin/player the name looked up is "player". Other processes give
        // none, even if the resolver filled in a bundle ID.
        const bool known = !identity.desktopFileID.isEmpty() ||
                           (!program.isEmpty() && AppIdentityResolver::counterpartBundleID(program).has_value());
        if (!known || identity.bundleID.isEmpty()) {
            return std::nullopt;
        }
        return identity.bundleID;
    };
}

std::optional<std::vector<std::uint32_t>> PulseAudioObjects::readIDs(std::uint32_t object, AudioAddress address) {
    std::lock_guard lock(d_->mutex);
    return as<std::vector<std::uint32_t>>(valueOf(d_->snapshot, object, address));
}

bool PulseAudioObjects::writeUInt32(std::uint32_t object, AudioAddress address, std::uint32_t value) {
    if (!isSettable(object, address)) {
        return false;
    }
    if (object == kAudioSystemObject) {
        // The value is a device id. It must be known and of the matching direction, so a source's
        // id written to the default output is refused without asking the server.
        const auto target = d_->device(value);
        const bool sink = address.selector == AudioSelector::defaultOutput;
        if (!target || target->sink != sink) {
            return false;
        }
        const QByteArray name = target->name.toUtf8();
        return d_->send([&](pa_context* context, void* holder) {
            return sink ? pa_context_set_default_sink(context, name.constData(), &onSuccess, holder)
                        : pa_context_set_default_source(context, name.constData(), &onSuccess, holder);
        }, [sink, name = target->name](Snapshot& s) { (sink ? s.defaultSink : s.defaultSource) = name; });
    }
    if (address.selector != AudioSelector::mute) {
        return false;
    }
    const auto target = d_->device(object);
    if (!target) {
        return false;
    }
    const int mute = value != 0 ? 1 : 0;
    return d_->send([&](pa_context* context, void* holder) {
        return target->sink ? pa_context_set_sink_mute_by_index(context, target->index, mute, &onSuccess, holder)
                            : pa_context_set_source_mute_by_index(context, target->index, mute, &onSuccess, holder);
    }, [object, mute](Snapshot& s) {
        // The device may have been removed while the answer was on its way; `[]` would bring it
        // back as an empty entry.
        if (auto found = s.devices.find(object); found != s.devices.end()) {
            found->second.muted = mute != 0;
        }
    });
}

bool PulseAudioObjects::writeFloat32(std::uint32_t object, AudioAddress address, float value) {
    // Written as !(value >= 0) so that NaN, which fails the comparison, is refused along with
    // negative levels.
    if (!isSettable(object, address) || address.selector == AudioSelector::mute || !(value >= 0.0f)) {
        return false;
    }
    const auto target = d_->device(object);
    if (!target) {
        return false;
    }
    // Every channel to the one level; the channel count the server keeps is its own.
    const double scaled = std::min(static_cast<double>(value), 10.0) * PA_VOLUME_NORM;
    pa_cvolume volume;
    // The server spreads a single-channel volume over the device's channels. 0.5 becomes 32768;
    // levels above 10 are cut to 655360, which keeps the cast within range.
    pa_cvolume_set(&volume, 1, static_cast<pa_volume_t>(scaled));
    // The copy gets the level after rounding to the server's units: 0.3 is sent as 19660 and
    // stored as about 0.29999. That is what level() yields when the change event is read, if the
    // server keeps it, so listeners do not fire a second time.
    return d_->send([&](pa_context* context, void* holder) {
        return target->sink
                   ? pa_context_set_sink_volume_by_index(context, target->index, &volume, &onSuccess, holder)
                   : pa_context_set_source_volume_by_index(context, target->index, &volume, &onSuccess, holder);
    }, [object, level = static_cast<float>(static_cast<double>(volume.values[0]) / PA_VOLUME_NORM)](Snapshot& s) {
        if (auto found = s.devices.find(object); found != s.devices.end()) {
            found->second.volume = level;
        }
    });
}

std::optional<AudioObjects::ListenerID> PulseAudioObjects::addListener(std::uint32_t object, AudioAddress address,
                                                                      SerialQueue* queue, Block block) {
    // Checked before locking, since has() takes the same mutex. The system object's addresses pass
    // even while no server is there; a device's or process's address must exist now.
    if (!has(object, address)) {
        return std::nullopt;
    }
    std::lock_guard lock(d_->mutex);
    const ListenerID id = d_->nextID++;
    d_->listeners[id] = Private::Registration{object, address, queue, std::make_shared<Block>(std::move(block)),
                                              std::make_shared<std::atomic<bool>>(true)};
    return id;
}

// Clearing `alive` keeps a block that is queued but not yet started from running; one already
// under way is not waited for. An unknown id is ignored.
void PulseAudioObjects::removeListener(ListenerID listener) {
    std::lock_guard lock(d_->mutex);
    const auto found = d_->listeners.find(listener);
    if (found != d_->listeners.end()) {
        *found->second.alive = false;
        d_->listeners.erase(found);
    }
}

}  // namespace orbly::platform
