#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// The sources that live activities belong to and that the user enables one by one.
enum class ActivitySource {
    charging,
    bluetooth,
    timer,
    nowPlaying,
    meeting,
    privacy,  // the in-use dots; no live activity belongs to it
    volume,
    focus,
    reminder,
    download,
    drive,
    battery,
    capsLock,
    custom,
    dictation,
    callTranscript,
};

inline constexpr std::array<ActivitySource, 16> allActivitySources{
    ActivitySource::charging, ActivitySource::bluetooth, ActivitySource::timer,    ActivitySource::nowPlaying,
    ActivitySource::meeting,  ActivitySource::privacy,   ActivitySource::volume,   ActivitySource::focus,
    ActivitySource::reminder, ActivitySource::download,  ActivitySource::drive,    ActivitySource::battery,
    ActivitySource::capsLock, ActivitySource::custom,    ActivitySource::dictation, ActivitySource::callTranscript,
};

// The case name.
QString toString(ActivitySource source);
// Exactly a case name (letter case counts); anything else is no source.
std::optional<ActivitySource> activitySourceFromString(QStringView text);

}  // namespace orbly
