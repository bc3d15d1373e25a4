/*
 * Checks how a meeting link is found in free text and in a calendar event. The detector is given
 * the texts of a table one by one and must return the provider with a tidied URL, or nothing. The
 * event test then clears fields of one event and watches the answer move on to the next field, so
 * its steps depend on their order. The last checks cover provider names, for display and for
 * reading back.
 */
#include "kit/calls/agenda_event.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

// Without a provider the text must give no link, and url is then left unread.
struct Case {
    const char* text;
    std::optional<MeetingProvider> provider;
    const char* url;
};

TEST(MeetingLinkDetector, FindsAndCleansTheFirstLink) {
    // Closing punctuation such as "?!", "*", ";" or a bracket is not part of the link. Where a
    // text holds two links the earlier one wins whatever its provider, which is why Teams and Meet
    // appear in both orders.
    const Case cases[] = {
        {"Join at https://us02web.zoom.us/j/123456789?pwd=abc.", MeetingProvider::zoom,
         "https://us02web.zoom.us/j/123456789?pwd=abc"},
        {"(https://zoom.us/j/42)", MeetingProvider::zoom, "https://zoom.us/j/42"},
        {"see https://zoom.us/j/42?!", MeetingProvider::zoom, "https://zoom.us/j/42"},
        {"gov https://agency.zoomgov.com/my/room", MeetingProvider::zoom, "https://agency.zoomgov.com/my/room"},
        {"app zoommtg://zoom.us/join?confno=1", MeetingProvider::zoom, "zoommtg://zoom.us/join?confno=1"},
        {"meet.google.com/abc-defg-hij", MeetingProvider::meet, "https://meet.google.com/abc-defg-hij"},
        {"meet.google.com/ab", std::nullopt, ""},
        // A scheme in capitals counts as one: nothing is put in front (the URL type
        // writes scheme and host in lower case).
        {"HTTPS://MEET.GOOGLE.COM/abc-defg-hij", MeetingProvider::meet, "https://meet.google.com/abc-defg-hij"},
        {"Teams https://teams.microsoft.com/l/meetup-join/19%3ameeting/0 and Meet "
         "https://meet.google.com/xyz-abcd-efg",
         MeetingProvider::teams, "https://teams.microsoft.com/l/meetup-join/19%3Ameeting/0"},
        {"Meet https://meet.google.com/xyz-abcd-efg then https://teams.live.com/meet/123", MeetingProvider::meet,
         "https://meet.google.com/xyz-abcd-efg"},
        {"https://acme.webex.com/acme/j.php?MTID=m1", MeetingProvider::webex,
         "https://acme.webex.com/acme/j.php?MTID=m1"},
        {"https://app.zoom.com/wc/join/42*", MeetingProvider::zoom, "https://app.zoom.com/wc/join/42"},
        {"https://zoomgov.us/s/9;", MeetingProvider::zoom, "https://zoomgov.us/s/9"},
        {"<https://teams.live.com/meet/9377>", MeetingProvider::teams, "https://teams.live.com/meet/9377"},
        // Teams and Meet take no subdomain in front of their hosts.
        {"https://x.teams.microsoft.com/meet/1", std::nullopt, ""},
        {"https://acme.webex.com/meet/pr1:", MeetingProvider::webex, "https://acme.webex.com/meet/pr1"},
        {"https://zoom.us/about", std::nullopt, ""},
        {"nothing here", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const auto link = MeetingLinkDetector::detect(QString::fromUtf8(c.text));
        // A mismatch ends the test here, so c.provider is not dereferenced while empty.
        ASSERT_EQ(link.has_value(), c.provider.has_value()) << c.text;
        if (link) {
            EXPECT_EQ(link->provider, *c.provider) << c.text;
            // Compared as encoded text so that escapes count too: %3a goes in and %3A must come
            // out.
            EXPECT_EQ(link->url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.url)) << c.text;
        }
    }
}

TEST(AgendaEvent, SearchesUrlThenLocationThenNotes) {
    const QDateTime start(QDate(2025, 3, 14), QTime(10, 0), QTimeZone::utc());
    AgendaEvent event(QStringLiteral("1"), QStringLiteral("Sync"), start, start.addSecs(-60), false, std::nullopt,
                      QStringLiteral("Work"), QString(), QStringLiteral("first https://zoom.us/j/1 then"),
                      QUrl(QStringLiteral("https://acme.webex.com/meet/pr1")));
    // An end before the start is raised to the start.
    EXPECT_EQ(event.end, start);
    // The notes hold a Zoom link as well, but the Webex link in url is found first.
    ASSERT_TRUE(event.meetingLink());
    EXPECT_EQ(event.meetingLink()->provider, MeetingProvider::webex);
    // The link follows the current fields: clearing url is enough for the next call to give the
    // one from the notes.
    event.url.reset();
    ASSERT_TRUE(event.meetingLink());
    EXPECT_EQ(event.meetingLink()->provider, MeetingProvider::zoom);
    event.notes.reset();
    EXPECT_FALSE(event.meetingLink());
    EXPECT_EQ(displayName(MeetingProvider::meet), "Google Meet");
    EXPECT_EQ(meetingProviderFromString(u"teams"), MeetingProvider::teams);
    // Reading a provider name is case-sensitive, unlike the host in a link.
    EXPECT_FALSE(meetingProviderFromString(u"Teams"));
}

}  // namespace
}  // namespace orbly
