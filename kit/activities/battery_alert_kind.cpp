/*
 * Gives each battery alert kind a fixed text name and finds the kind again from it, comparing with
 * toString so that the switch is the only table of names.
 */
#include "kit/activities/battery_alert_kind.h"

namespace orbly {

QString toString(BatteryAlertKind kind) {
    switch (kind) {
    case BatteryAlertKind::full:
        return QStringLiteral("full");
    case BatteryAlertKind::low:
        return QStringLiteral("low");
    case BatteryAlertKind::critical:
        return QStringLiteral("critical");
    }
    return {};
}

// Matches exactly, case included: "low" gives low, while "Low" and an empty text give none.
std::optional<BatteryAlertKind> batteryAlertKindFromString(QStringView text) {
    for (const BatteryAlertKind kind : allBatteryAlertKinds) {
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
