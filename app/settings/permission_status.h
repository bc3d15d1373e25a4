#pragma once

#include "kit/dictation/system_permission.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// What is known of one system permission.
enum class PermissionStatus { granted, denied, notDetermined, restricted, unknown };

inline constexpr std::array<PermissionStatus, 5> allPermissionStatuses{
    PermissionStatus::granted, PermissionStatus::denied, PermissionStatus::notDetermined,
    PermissionStatus::restricted, PermissionStatus::unknown};

// The case name.
QString toString(PermissionStatus status);
std::optional<PermissionStatus> permissionStatusFromString(QStringView text);

// The localised text a row shows ("Granted", "Not asked yet", …).
QString text(PermissionStatus status);

// The localised title of a permission ("Microphone", …); its symbol is `symbolName`.
QString title(SystemPermission permission);

}  // namespace orbly
