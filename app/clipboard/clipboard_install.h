#pragma once

#include <memory>

namespace orbly {

class ActivityGate;
class AppClipboardService;
class Clock;
struct FeatureContext;
namespace platform {
class Platform;
}

namespace clipboard {

// The clipboard service on the desktop's clipboard, the clipboard tab's model and views.
void install(FeatureContext& context);

// The clipboard service on the platform's clipboard, following the activity gate.
std::unique_ptr<AppClipboardService> makeService(platform::Platform& platform, const Clock& clock, ActivityGate* gate);

}  // namespace clipboard
}  // namespace orbly
