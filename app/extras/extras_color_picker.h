#pragma once

#include "platform/input/color_sampler.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

class ExtrasOverlay;
class ExtrasPasteboard;
class NotchMessage;
class SettingsStore;
namespace platform {
class ScreenReader;
}

// The colour tool: opens the screen colour sampler, copies the picked colour in the
// format chosen in settings, shows its card under the notch and announces the copy; a
// sampler that could not open is said in the notch. Main thread only.
class ExtrasColorPicker {
public:
    struct Environment {
        platform::ColorSampler* sampler = nullptr;
        ExtrasPasteboard* pasteboard = nullptr;
        SettingsStore* settings = nullptr;
        platform::ScreenReader* screenReader = nullptr;
        std::function<void(const NotchMessage&)> showMessage{};
    };

    explicit ExtrasColorPicker(Environment environment);
    ~ExtrasColorPicker();

    // Nothing while a sampler is open.
    void pick(ExtrasOverlay& overlay);
    // The sampler's answer.
    void finish(const platform::SampleResult& result, ExtrasOverlay& overlay);
    bool isSampling() const { return sampling_; }

private:
    Environment env_;
    bool sampling_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly
