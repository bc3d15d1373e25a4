/*
 * Simulates a key tap whose events come from direct calls. The running flag gates the signals but
 * not the stored modifier state.
 */
#include "platform/input/fake_key_event_tap.h"

namespace orbly::platform {

FakeKeyEventTap::FakeKeyEventTap(QObject* parent) : KeyEventTap(parent) {}

std::expected<void, InputError> FakeKeyEventTap::start() {
    if (startFailure_) {
        InputError error = std::move(*startFailure_);
        startFailure_.reset();
        return std::unexpected(std::move(error));
    }
    running_ = true;
    return {};
}

void FakeKeyEventTap::sendFlagsChanged(ModifierFlags flags, double timestamp) {
    // Stored even while stopped, so currentFlags() follows the keyboard when no signal is sent.
    currentFlags_ = flags;
    if (running_) {
        emit flagsChanged(flags, timestamp);
    }
}

void FakeKeyEventTap::sendKeyDown(ModifierFlags flags, double timestamp) {
    if (running_) {
        emit keyDown(flags, timestamp);
    }
}

}  // namespace orbly::platform
