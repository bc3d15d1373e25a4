/*
 * Defines the constructor and destructor of the abstract tap out of line.
 */
#include "platform/input/key_event_tap.h"

namespace orbly::platform {

KeyEventTap::KeyEventTap(QObject* parent) : QObject(parent) {}

KeyEventTap::~KeyEventTap() = default;

}  // namespace orbly::platform
