/*
 * Holds the out-of-line destructor shared by the Caps Lock watchers.
 */
#include "platform/input/caps_lock_watcher.h"

namespace orbly::platform {

CapsLockWatcher::~CapsLockWatcher() = default;

}  // namespace orbly::platform
