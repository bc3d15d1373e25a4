#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// A permission that recognition runs need.
enum class SystemPermission { microphone, speechRecognition, accessibility, inputMonitoring, systemAudioRecording };

inline constexpr std::array<SystemPermission, 5> allSystemPermissions{
    SystemPermission::microphone, SystemPermission::speechRecognition, SystemPermission::accessibility,
    SystemPermission::inputMonitoring, SystemPermission::systemAudioRecording};

// The permissions dictation needs, in the order its set-up walks them.
inline constexpr std::array<SystemPermission, 4> dictationPermissionSet{
    SystemPermission::microphone, SystemPermission::speechRecognition, SystemPermission::accessibility,
    SystemPermission::inputMonitoring};

// The permissions a call transcript needs.
inline constexpr std::array<SystemPermission, 2> callTranscriptPermissionSet{SystemPermission::microphone,
                                                                             SystemPermission::systemAudioRecording};

// The case name.
QString toString(SystemPermission permission);
// The symbol its rows and set-up steps show.
QString symbolName(SystemPermission permission);
// Exactly a case name; anything else is no permission.
std::optional<SystemPermission> systemPermissionFromString(QStringView text);

}  // namespace orbly
