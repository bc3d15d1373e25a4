/*
 * Defines the constructor and destructor of the abstract monitor out of line.
 */
#include "platform/input/pointer_monitor.h"

namespace orbly::platform {

PointerMonitor::PointerMonitor(QObject* parent) : QObject(parent) {}

PointerMonitor::~PointerMonitor() = default;

}  // namespace orbly::platform
