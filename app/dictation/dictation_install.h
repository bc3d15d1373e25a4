#pragma once

#include "kit/notch/hot_key_spec.h"
#include "platform/input/key_event_tap.h"

namespace orbly {

struct FeatureContext;

namespace dictation {

// The dictation service: its audio path and recognisers.
void install(FeatureContext& context);

// The chord modifiers among the keyboard's flags (which Option key is down does not count).
HotKeyModifiers hotKeyModifiersOf(platform::ModifierFlags flags);

}  // namespace dictation
}  // namespace orbly
