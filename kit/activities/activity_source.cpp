/*
 * Turns an activity source into its case name and back. The names are spelled out in one place,
 * the switch in toString; the way back keeps no table and compares the text with toString for the
 * entries of allActivitySources. A new source therefore needs both a case in the switch and an
 * entry in that array.
 */
#include "kit/activities/activity_source.h"

namespace orbly {

QString toString(ActivitySource source) {
    switch (source) {
    case ActivitySource::charging:
        return QStringLiteral("charging");
    case ActivitySource::bluetooth:
        return QStringLiteral("bluetooth");
    case ActivitySource::timer:
        return QStringLiteral("timer");
    case ActivitySource::nowPlaying:
        return QStringLiteral("nowPlaying");
    case ActivitySource::meeting:
        return QStringLiteral("meeting");
    case ActivitySource::privacy:
        return QStringLiteral("privacy");
    case ActivitySource::volume:
        return QStringLiteral("volume");
    case ActivitySource::focus:
        return QStringLiteral("focus");
    case ActivitySource::reminder:
        return QStringLiteral("reminder");
    case ActivitySource::download:
        return QStringLiteral("download");
    case ActivitySource::drive:
        return QStringLiteral("drive");
    case ActivitySource::battery:
        return QStringLiteral("battery");
    case ActivitySource::capsLock:
        return QStringLiteral("capsLock");
    case ActivitySource::custom:
        return QStringLiteral("custom");
    case ActivitySource::dictation:
        return QStringLiteral("dictation");
    case ActivitySource::callTranscript:
        return QStringLiteral("callTranscript");
    }
    // No default label above, so a compiler can warn about a case left out. A value outside the
    // enumerators ends here as a null string.
    return {};
}

std::optional<ActivitySource> activitySourceFromString(QStringView text) {
    // A source missing from the array is never found, even if toString names it.
    for (const ActivitySource source : allActivitySources) {
        if (text == toString(source)) {
            return source;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
