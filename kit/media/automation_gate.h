#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

enum class AutomationPermission {
    granted,
    // The system would have to ask the user.
    notDetermined,
    denied,
    // Any other answer, for example because the player is not running.
    unavailable,
};

// From the status the system answers, without prompting, when asked whether events may be
// sent to a player.
AutomationPermission automationPermission(std::int32_t status);

// Remembers per player whether it may be scripted, so a refused player is never polled and
// a background poll never prompts.
struct AutomationGate {
    QHash<QString, AutomationPermission> permissions;

    void record(AutomationPermission permission, const QString& bundleID) {
        permissions.insert(bundleID, permission);
    }
    std::optional<AutomationPermission> permission(const QString& bundleID) const {
        const auto found = permissions.constFind(bundleID);
        return found == permissions.constEnd() ? std::nullopt
                                               : std::optional(found.value());
    }
    // Polls and reads only when granted.
    bool isGranted(const QString& bundleID) const {
        return permission(bundleID) == AutomationPermission::granted;
    }
    // A user's command may still reach a player whose permission is not known yet.
    bool mayAttempt(const QString& bundleID) const {
        return permission(bundleID) != AutomationPermission::denied;
    }

    bool operator==(const AutomationGate&) const = default;
};

}  // namespace orbly
