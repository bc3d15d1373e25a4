/*
 * Checks how a process identifier, with or without a frontmost app, is turned into a kind of call
 * app and a catalogue entry, and how a page's host is judged to be a meeting. Rows of inputs run
 * against the shared standard catalogue, while small hand-made tables isolate the prefix search
 * and the WebKit fallback. The sizes of the standard tables are pinned as well, so adding or
 * dropping an entry there must be matched here.
 */
#include "kit/calls/call_app_catalog.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using AppKind = CallAppKind;

TEST(CallAppCatalog, ClassifiesProcessesAsTheCatalogueSays) {
    const auto& catalog = CallAppCatalog::standard();
    const struct {
        const char* id;
        std::optional<QString> frontmost;
        std::optional<AppKind> kind;
        // Compared only when kind is set; the rows that expect no match carry an empty string as
        // filler.
        const char* catalogID;
    } cases[] = {
        {"com.microsoft.teams2.helper", std::nullopt, AppKind::callApp, "com.microsoft.teams2"},
        {"us.zoom.xos", u"com.apple.Safari"_s, AppKind::callApp, "us.zoom.xos"},
        {"org.mozilla.plugincontainer", std::nullopt, AppKind::browser, "org.mozilla.firefox"},
        // The alias is exact: a longer identifier is looked up by its own prefixes.
        {"org.mozilla.plugincontainer.x", std::nullopt, std::nullopt, ""},
        {"com.apple.WebKit.WebContent", u"com.kagi.kagimacOS"_s, AppKind::browser, "com.kagi.kagimacOS"},
        {"com.apple.WebKit.WebContent", u"com.google.Chrome"_s, AppKind::browser, "com.apple.Safari"},
        {"com.apple.WebKit.GPU", std::nullopt, AppKind::browser, "com.apple.Safari"},
        {"com.apple.WebKit.WebContent", std::nullopt, AppKind::browser, "com.apple.Safari"},
        {"avconferenced", std::nullopt, AppKind::callApp, "avconferenced"},
        {"com.tinyspeck.slackmacgap", std::nullopt, AppKind::huddle, "com.tinyspeck.slackmacgap"},
        {"com..apple..Safari", std::nullopt, std::nullopt, ""},
        {"US.ZOOM.XOS", std::nullopt, std::nullopt, ""},
        {"zoom", std::nullopt, std::nullopt, ""},
        {"org.example.editor", std::nullopt, std::nullopt, ""},
        {"", std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto found = catalog.classify(QString::fromUtf8(c.id), c.frontmost);
        // A mismatch ends the test here, so below this line found and c.kind are both set or both
        // empty, and dereferencing c.kind is sound.
        ASSERT_EQ(found.has_value(), c.kind.has_value()) << c.id;
        if (found) {
            EXPECT_EQ(*found, (CallAppCatalog::Classification{*c.kind, QString::fromUtf8(c.catalogID)})) << c.id;
        }
    }
    EXPECT_EQ(catalog.displayName(u"com.microsoft.teams2"_s), u"Microsoft Teams"_s);
    // Names are looked up by the exact catalogue identifier: the helper that classify reduces to
    // com.microsoft.teams2 has no name of its own.
    EXPECT_EQ(catalog.displayName(u"com.microsoft.teams2.helper"_s), std::nullopt);
    EXPECT_EQ(catalog.displayName(u"avconferenced"_s), u"FaceTime"_s);
    EXPECT_EQ(catalog.displayName(u"com.kagi.kagimacOS"_s), u"Orion"_s);
    EXPECT_EQ(catalog.displayName(u"ru.keepcoder.Telegram"_s), u"Telegram"_s);
    EXPECT_EQ(catalog.callApps.size(), 14);
    EXPECT_EQ(catalog.browsers.size(), 12);
    EXPECT_EQ(catalog.huddleApps.size(), 6);
    EXPECT_EQ(catalog.meetingHosts.size(), 15);
}

TEST(CallAppCatalog, LookupTriesLongerPrefixesFirst) {
    const CallAppCatalog::Table table{{u"a.b"_s, u"AB"_s}, {u"a.b.c"_s, u"ABC"_s}, {u"x"_s, u"X"_s}};
    // Both a.b and a.b.c are prefixes here and the longer one wins. The result is the key that
    // matched, not the name paired with it.
    EXPECT_EQ(CallAppCatalog::lookup(u"a.b.c.d.e"_s, table), u"a.b.c"_s);
    EXPECT_EQ(CallAppCatalog::lookup(u"a.b.x"_s, table), u"a.b"_s);
    EXPECT_EQ(CallAppCatalog::lookup(u"x.y"_s, table), u"x"_s);
    // Empty components are not trimmed away to reach x.
    EXPECT_EQ(CallAppCatalog::lookup(u".x."_s, table), std::nullopt);
    EXPECT_EQ(CallAppCatalog::lookup(u"a"_s, table), std::nullopt);
}

TEST(CallAppCatalog, WebKitProcessesWithoutWebKitBrowsersAreSafari) {
    // No browser is listed at all, yet a WebKit process still comes out as Safari, so that
    // fallback does not depend on the tables.
    const CallAppCatalog catalog({}, {}, {}, {}, {u"Meet.Example.COM"_s}, {});
    EXPECT_EQ(catalog.classify(u"com.apple.WebKit.WebContent"_s, u"x"_s),
              (CallAppCatalog::Classification{AppKind::browser, u"com.apple.Safari"_s}));
    // Hosts are lower-cased when the catalogue is made.
    EXPECT_TRUE(catalog.isMeetingHost(u"meet.example.com"_s));
}

TEST(CallAppCatalog, MeetingHosts) {
    const auto& catalog = CallAppCatalog::standard();
    const struct {
        std::optional<QString> host;
        bool meeting;
    } cases[] = {
        {u"  Meet.Google.COM. \n"_s, true},
        {u"us02web.zoom.us"_s, true},
        {u"zoom.com"_s, true},
        {u"teams.cloud.microsoft"_s, true},
        {u"acme.webex.com"_s, true},
        {u"whereby.com"_s, true},
        {u"meet.jit.si"_s, true},
        {u"8x8.vc"_s, true},
        {u"around.co"_s, true},
        {u"app.chime.aws"_s, true},
        {u"meet.goto.com"_s, true},
        {u"bluejeans.com"_s, true},
        {u"app.gather.town"_s, true},
        {u"teams.live.com"_s, true},
        {u"teams.microsoft.com"_s, true},
        {u"notzoom.us"_s, false},
        {u"zoom.us.evil.com"_s, false},
        {u"google.com"_s, false},
        {u"."_s, false},
        {u""_s, false},
        {u" \t "_s, false},
        {std::nullopt, false},
    };
    // The first row is reduced to meet.google.com by trimming, lower-casing and dropping the final
    // dot. Subdomains such as us02web.zoom.us count, but notzoom.us and zoom.us.evil.com do not,
    // so neither a bare text suffix nor a matching beginning is enough.
    for (const auto& c : cases) {
        EXPECT_EQ(catalog.isMeetingHost(c.host), c.meeting) << c.host.value_or(u"(none)"_s).toStdString();
    }
}

}  // namespace
}  // namespace orbly
