#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <optional>

namespace orbly {

// The meeting services whose join links are recognised.
enum class MeetingProvider { zoom, meet, teams, webex };

inline constexpr std::array<MeetingProvider, 4> allMeetingProviders{MeetingProvider::zoom, MeetingProvider::meet,
                                                                    MeetingProvider::teams, MeetingProvider::webex};

QString toString(MeetingProvider provider);
std::optional<MeetingProvider> meetingProviderFromString(QStringView text);
// "Zoom", "Google Meet", "Microsoft Teams", "Webex"; not localised.
QString displayName(MeetingProvider provider);

// A join link: the service whose pattern matched and the cleaned URL.
struct MeetingLink {
    MeetingProvider provider = MeetingProvider::zoom;
    QUrl url;

    bool operator==(const MeetingLink&) const = default;
};

// Finds join links in event texts.
namespace MeetingLinkDetector {

// The link that starts first in the text, whatever its service; at the same start the
// earlier pattern (zoom web, zoom app, meet, teams, webex) wins. Trailing punctuation is
// cut off and a link without scheme gets "https://".
std::optional<MeetingLink> detect(QStringView text);

// The first of the URL, the location and the notes that holds a link decides.
std::optional<MeetingLink> link(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                const std::optional<QString>& notes);

}  // namespace MeetingLinkDetector

}  // namespace orbly
