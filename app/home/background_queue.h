#pragma once

#include "kit/foundation/serial_queue.h"

#include <functional>
#include <memory>
#include <string>

namespace orbly {

// Work handed off the main thread, for owners that let tests run it by hand.
using BackgroundWork = std::function<void(std::function<void()>)>;

// Runs the work on a serial queue of its own, labelled `label`, that lives as long as the
// returned function (its owner).
inline BackgroundWork serialBackground(const std::string& label) {
    auto queue = std::make_shared<SerialQueue>(label);
    return [queue](std::function<void()> work) { queue->async(std::move(work)); };
}

}  // namespace orbly
