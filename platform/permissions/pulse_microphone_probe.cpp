/*
 * Asks the sound server whether it has a real recording source, using a libpulse loop that lives
 * for one call and runs on the calling thread. soundInput() connects, lets runUntil() turn the
 * loop until the context settles, then requests the source list, which onSource() counts entry by
 * entry. One deadline covers both waits, so a slow connection leaves less time for the list. A
 * failure or a missed deadline reads as no server.
 */
#include "platform/permissions/pulse_microphone_probe.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <functional>

namespace orbly::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct SourceCount {
    bool done = false;
    bool failed = false;
    int inputs = 0;
};

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* count = static_cast<SourceCount*>(userdata);
    // The list ends with a call that carries no source: eol is positive after the last entry and
    // negative on an error. Both set done, or the wait would run to the deadline.
    if (eol != 0 || !info) {
        count->done = true;
        count->failed = eol < 0;
        return;
    }
    // A sink's monitor only replays what the desktop plays.
    if (info->monitor_of_sink == PA_INVALID_INDEX) {
        ++count->inputs;
    }
}

// Runs the loop until `finished` holds or the deadline passes; false on the deadline or
// when the loop fails.
bool runUntil(pa_mainloop* loop, Clock::time_point deadline, const std::function<bool()>& finished) {
    // Tested before the clock, so a result from the last dispatch counts even if the deadline has
    // passed meanwhile.
    while (!finished()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // The timeout is in microseconds and worked out anew each turn, since a turn may handle
        // other events than the awaited one.
        if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

PulseMicrophoneProbe::PulseMicrophoneProbe(std::chrono::milliseconds timeout) : timeout_(timeout) {}

SoundInput PulseMicrophoneProbe::soundInput() {
    const Clock::time_point deadline = Clock::now() + timeout_;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) {
        return SoundInput::noServer;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Orbly");
    SoundInput result = SoundInput::noServer;
    // Without NOAUTOSPAWN, asking could itself start a sound server.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const bool settled = runUntil(loop, deadline, [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            // A failed or terminated context ends the wait too, so a refused connection need not
            // use up the deadline.
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (settled && pa_context_get_state(context) == PA_CONTEXT_READY) {
            SourceCount count;
            if (pa_operation* operation = pa_context_get_source_info_list(context, &onSource, &count)) {
                if (runUntil(loop, deadline, [&count] { return count.done; }) && !count.failed) {
                    result = count.inputs > 0 ? SoundInput::available : SoundInput::noSource;
                }
                // A late reply must not reach the count once it is gone.
                if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
                    pa_operation_cancel(operation);
                }
                pa_operation_unref(operation);
            }
        }
        pa_context_disconnect(context);
    }
    if (context) {
        // Released before the loop, whose API the context works through.
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return result;
}

}  // namespace orbly::platform
