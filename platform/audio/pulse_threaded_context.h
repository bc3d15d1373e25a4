#pragma once

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <functional>

namespace orbly::platform::pulse {

// With the threaded loop locked: turns it until `done` holds or `timeout` passes, and
// returns `done`. Callbacks that change what `done` reads signal the loop.
bool waitFor(pa_threaded_mainloop* loop, std::chrono::milliseconds timeout, const std::function<bool()>& done);

// Loop locked: clears the context's callbacks, disconnects and frees it; null afterwards.
void dropContext(pa_context*& context);

// Loop locked: a context that answers, kept while it is ready, else made anew (the old one
// dropped) with these callbacks, waited for and subscribed to `mask`. `onState` must signal
// the loop. False when the server does not answer in time.
bool ensureContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name,
                   std::chrono::milliseconds timeout, pa_context_notify_cb_t onState,
                   pa_context_subscribe_cb_t onEvent, void* userdata, pa_subscription_mask_t mask);

}  // namespace orbly::platform::pulse
