/*
 * Maps each permission to its symbol and its case name, and a case name back to its permission.
 * The switches have no default branch, so compiler warnings can point out a case that was left
 * out; a value outside the enum yields an empty string.
 */
#include "kit/dictation/system_permission.h"

namespace orbly {

QString symbolName(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::microphone:
        return QStringLiteral("mic.fill");
    case SystemPermission::speechRecognition:
        return QStringLiteral("waveform");
    case SystemPermission::accessibility:
        return QStringLiteral("accessibility");
    case SystemPermission::inputMonitoring:
        return QStringLiteral("keyboard");
    case SystemPermission::systemAudioRecording:
        return QStringLiteral("speaker.wave.2.fill");
    }
    return {};
}

QString toString(SystemPermission permission) {
    switch (permission) {
    case SystemPermission::microphone:
        return QStringLiteral("microphone");
    case SystemPermission::speechRecognition:
        return QStringLiteral("speechRecognition");
    case SystemPermission::accessibility:
        return QStringLiteral("accessibility");
    case SystemPermission::inputMonitoring:
        return QStringLiteral("inputMonitoring");
    case SystemPermission::systemAudioRecording:
        return QStringLiteral("systemAudioRecording");
    }
    return {};
}

// Searches by way of toString, so both directions share one spelling. A permission absent from
// allSystemPermissions would not be found here. Case counts: "Microphone" gives nothing.
std::optional<SystemPermission> systemPermissionFromString(QStringView text) {
    for (const SystemPermission permission : allSystemPermissions) {
        if (text == toString(permission)) {
            return permission;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
