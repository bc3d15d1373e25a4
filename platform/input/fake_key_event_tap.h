#pragma once

#include "platform/input/key_event_tap.h"

namespace orbly::platform {

// A key tap that tests drive by hand.
class FakeKeyEventTap final : public KeyEventTap {
    Q_OBJECT
public:
    explicit FakeKeyEventTap(QObject* parent = nullptr);

    std::expected<void, InputError> start() override;
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    std::optional<InputError> functionKeyUnavailable() const override { return functionKeyError_; }
    std::optional<ModifierFlags> currentFlags() override { return currentFlags_; }

    // The next start fails with this error (once).
    void failNextStart(InputError error) { startFailure_ = std::move(error); }
    // Fn is watchable unless this is set.
    void setFunctionKeyUnavailable(std::optional<InputError> error) { functionKeyError_ = std::move(error); }

    // The keys down now; each flags change sent sets them too. Nothing: the keyboard
    // cannot be asked.
    void setCurrentFlags(std::optional<ModifierFlags> flags) { currentFlags_ = flags; }

    // Sent only while running.
    void sendFlagsChanged(ModifierFlags flags, double timestamp);
    void sendKeyDown(ModifierFlags flags, double timestamp);

private:
    bool running_ = false;
    std::optional<InputError> startFailure_;
    std::optional<InputError> functionKeyError_;
    std::optional<ModifierFlags> currentFlags_ = ModifierFlags{};
};

}  // namespace orbly::platform
