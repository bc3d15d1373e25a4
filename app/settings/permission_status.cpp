/*
 * Gives permission statuses a fixed case name for exchange between code and views, and gives
 * statuses and permissions a localised text for display. Parsing goes through toString for each
 * listed status, so a name has one spelling for both directions.
 */
#include "app/settings/permission_status.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString toString(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case PermissionStatus::restricted:
        return QStringLiteral("restricted");
    case PermissionStatus::unknown:
        return QStringLiteral("unknown");
    }
    // The switch has no default, so a compiler can warn when a new status lacks a case; this line
    // is reached for a value cast from outside the enum.
    return {};
}

// The match is exact: "granted" gives granted, while "Granted" or an empty text gives nullopt. A
// new status must also join allPermissionStatuses, or its name will not parse.
std::optional<PermissionStatus> permissionStatusFromString(QStringView text) {
    for (const PermissionStatus status : allPermissionStatuses) {
        if (text == toString(status)) {
            return status;
        }
    }
    return std::nullopt;
}

QString text(PermissionStatus status) {
    switch (status) {
    case PermissionStatus::granted:
        return L10n::string(QStringLiteral("Granted"));
    case PermissionStatus::denied:
        return L10n::string(QStringLiteral("Not allowed"));
    case PermissionStatus::notDetermined:
        return L10n::string(QStringLiteral("Not asked yet"));
    case PermissionStatus::restricted:
        return L10n::string(QStringLiteral("Restricted"));
    case PermissionStatus::unknown:
        return L10n::string(QStringLiteral("Asked on first use"));
    }
    return {};
}

QString title(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::microphone:
        return L10n::string(QStringLiteral("Microphone"));
    case SystemPermission::speechRecognition:
        return L10n::string(QStringLiteral("Speech Recognition"));
    case SystemPermission::accessibility:
        return L10n::string(QStringLiteral("Accessibility"));
    case SystemPermission::inputMonitoring:
        return L10n::string(QStringLiteral("Input Monitoring"));
    case SystemPermission::systemAudioRecording:
        return L10n::string(QStringLiteral("System Audio Recording"));
    }
    return {};
}

}  // namespace orbly
