/*
 * Turns a system status number into a permission; a number outside the three listed reads as
 * unavailable, not as a refusal.
 */
#include "kit/media/automation_gate.h"

namespace orbly {

AutomationPermission automationPermission(std::int32_t status) {
    switch (status) {
    case 0:
        return AutomationPermission::granted;
    case -1744:
        return AutomationPermission::notDetermined;
    case -1743:
        return AutomationPermission::denied;
    default:
        return AutomationPermission::unavailable;
    }
}

}  // namespace orbly
