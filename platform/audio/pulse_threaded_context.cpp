/*
 * Keeps a PulseAudio context usable on a threaded main loop. ensureContext returns a context that
 * is already ready, or replaces it by dropping the old one, connecting a new one and blocking in
 * waitFor until its state settles. Everything here expects the caller to hold the loop's lock.
 */
#include "platform/audio/pulse_threaded_context.h"

#include <pulse/timeval.h>

namespace orbly::platform::pulse {

bool waitFor(pa_threaded_mainloop* loop, std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    struct Timer {
        pa_threaded_mainloop* loop = nullptr;
        bool expired = false;
    } timer{loop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    timeval when;
    // The timeout is turned into microseconds, so 5000 ms becomes 5,000,000.
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(timeout.count()) * 1000);
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
            auto* t = static_cast<Timer*>(userdata);
            t->expired = true;
            pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    while (!done() && !timer.expired) {
        pa_threaded_mainloop_wait(loop);
    }
    // The event points at the timer on this stack frame, so it has to be freed before returning.
    api->time_free(event);
    return done();
}

void dropContext(pa_context*& context) {
    if (!context) {
        return;
    }
    // Callbacks go first, because disconnecting changes the state and would call them with the old
    // userdata.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

bool ensureContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name,
                   std::chrono::milliseconds timeout, pa_context_notify_cb_t onState,
                   pa_context_subscribe_cb_t onEvent, void* userdata, pa_subscription_mask_t mask) {
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY) {
        return true;
    }
    dropContext(context);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context) {
        return false;
    }
    pa_context_set_state_callback(context, onState, userdata);
    pa_context_set_subscribe_callback(context, onEvent, userdata);
    // A failure here or below leaves the unready context in place; the next call drops it.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    pa_context* made = context;
    if (!waitFor(loop, timeout,
                 [made] {
                     const auto state = pa_context_get_state(made);
                     return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                 }) ||
        pa_context_get_state(context) != PA_CONTEXT_READY) {
        return false;
    }
    // Only our reference to the operation is released; the subscription proceeds without being
    // waited for.
    if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
    return true;
}

}  // namespace orbly::platform::pulse
