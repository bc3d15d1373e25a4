#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// Which battery alert is due: charged to the chosen level, low, or very low.
enum class BatteryAlertKind { full, low, critical };

inline constexpr std::array<BatteryAlertKind, 3> allBatteryAlertKinds{BatteryAlertKind::full, BatteryAlertKind::low,
                                                                      BatteryAlertKind::critical};

QString toString(BatteryAlertKind kind);
std::optional<BatteryAlertKind> batteryAlertKindFromString(QStringView text);

}  // namespace orbly
