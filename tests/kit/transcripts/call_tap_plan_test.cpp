/*
 * Checks how a detected call becomes a list of processes to record, which bundle ids count as
 * belonging to an app, and from which system version transcripts are supported. Plans are built
 * from a call and a list of audio processes: a process qualifies through an id the call carries or
 * through its bundle id's family, our own process is left out, and the ids come back sorted
 * without repeats. When nothing qualifies, the call's source decides between no capture and
 * system-wide capture. Each table runs through pure functions, so the cases share no state and
 * their order is free.
 */
#include "kit/transcripts/call_tap_plan.h"
#include "kit/transcripts/call_transcript_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;

// The source defaults to callApp, whose fallback is an unavailable plan, so a table case that
// matches nothing can't pass by turning into system-wide capture.
CallContext call(std::optional<QString> app, std::vector<std::int32_t> pids,
                 CallDetectionSource source = CallDetectionSource::callApp) {
    return CallContext(u"5A1C0E52-6B0B-4F6E-9C43-3F1B1F7C2D10"_s, source, std::move(app), std::nullopt, std::nullopt,
                       std::nullopt, QDateTime::fromSecsSinceEpoch(1'700'000'000), std::move(pids));
}

// Leaving out the bundle id gives a process that can only be matched by its id.
AudioProcessInfo process(std::int32_t pid, std::optional<QString> bundleID = std::nullopt) {
    return {pid, std::move(bundleID)};
}

// In the first table, 100 stands only for our own process; the bundle id cases use other ids such
// as 7, so the two ways of excluding ourselves are tested apart.
constexpr std::int32_t kOwnPID = 100;
const QString kOwnBundleID = u"app.corvana.orbly"_s;

// Inputs are listed out of order on purpose. For Safari, 30 and 20 must come back as {20, 30},
// while 40 (Networking) and 50 (Music) are left out. For Zoom, "us.zoomer" is left out because the
// family prefix ends in a dot. With ids {61, 60} and a FaceTime app id, both processes match by id
// and by family, yet each appears once.
TEST(CallTapPlanTest, PicksTheCallsProcesses) {
    const struct {
        const char* what;
        CallContext call;
        std::vector<AudioProcessInfo> processes;
        CallTapPlan plan;
    } cases[] = {
        {"the call's own ids, sorted", call(std::nullopt, {812, 455}), {process(455), process(812)},
         CallTapPlan::processes({455, 812})},
        {"a gone id is dropped", call(std::nullopt, {812, 455}), {process(812)}, CallTapPlan::processes({812})},
        {"never our own process", call(std::nullopt, {kOwnPID, 455}), {process(kOwnPID), process(455)},
         CallTapPlan::processes({455})},
        {"never a process with our bundle id in any case", call(std::nullopt, {7, 455}),
         {process(7, u"App.Corvana.ORBLY"_s), process(455)}, CallTapPlan::processes({455})},
        {"our bundle id decides by the first entry of a listed id", call(std::nullopt, {7}),
         {process(7, u"org.other"_s), process(7, u"app.corvana.orbly"_s)}, CallTapPlan::processes({7})},
        {"Safari's WebKit helpers without any call id", call(u"COM.Apple.Safari"_s, {}),
         {process(30, u"com.apple.WebKit.WebContent"_s), process(20, u"com.apple.WebKit.GPU"_s),
          process(40, u"com.apple.WebKit.Networking"_s), process(50, u"com.apple.Music"_s)},
         CallTapPlan::processes({20, 30})},
        {"Zoom taps its prefix family and itself", call(u"us.zoom.xos"_s, {}),
         {process(3, u"us.zoom.CptHost"_s), process(1, u"us.zoom.xos"_s), process(2, u"us.zoomer"_s),
          process(4, u"us.zoom.ZoomAudioDevice"_s)},
         CallTapPlan::processes({1, 3, 4})},
        {"a process without bundle id only through the call's ids", call(u"us.zoom.xos"_s, {9}),
         {process(8), process(9)}, CallTapPlan::processes({9})},
        {"an id found both ways is listed once", call(u"com.apple.facetime"_s, {61, 60}),
         {process(60, u"com.apple.avconferenced"_s), process(61, u"com.apple.FaceTime"_s)},
         CallTapPlan::processes({60, 61})},
        {"only our exact bundle id is skipped, not its sub-identifiers", call(u"app.corvana.orbly"_s, {}),
         {process(5, u"app.corvana.orbly.helper"_s), process(6, u"APP.corvana.orbly"_s)},
         CallTapPlan::processes({5})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallTapPlan::plan(c.call, c.processes, kOwnPID, kOwnBundleID), c.plan) << c.what;
    }
}

// The fallback depends on the source alone: app and huddle calls get no capture, while browser,
// calendar and manual ones record everything but ourselves.
TEST(CallTapPlanTest, FallsBackBySourceWhenNothingMatches) {
    const struct {
        CallDetectionSource source;
        CallTapPlan plan;
    } cases[] = {
        {CallDetectionSource::callApp, CallTapPlan::unavailable()},
        {CallDetectionSource::huddle, CallTapPlan::unavailable()},
        {CallDetectionSource::browser, CallTapPlan::systemWideExcludingSelf()},
        {CallDetectionSource::calendar, CallTapPlan::systemWideExcludingSelf()},
        {CallDetectionSource::manual, CallTapPlan::systemWideExcludingSelf()},
    };
    for (const auto& c : cases) {
        // The call's process went away and nothing of its app plays audio.
        const auto gone = call(u"us.zoom.xos"_s, {77}, c.source);
        // Process 5 matches neither id 77 nor the Zoom family, so a non-empty list must give the
        // same fallback as the empty one checked next.
        EXPECT_EQ(CallTapPlan::plan(gone, {process(5, u"com.spotify.client"_s)}, kOwnPID, kOwnBundleID), c.plan)
            << toString(c.source).toStdString();
        EXPECT_EQ(CallTapPlan::plan(gone, {}, kOwnPID, std::nullopt), c.plan);
    }
    // Only our own process matched: that is no match.
    EXPECT_EQ(CallTapPlan::plan(call(std::nullopt, {kOwnPID}), {process(kOwnPID)}, kOwnPID, std::nullopt),
              CallTapPlan::unavailable());
    // An unavailable plan has to answer false here, since the consent flow refuses to open its
    // form for a plan that can't capture.
    EXPECT_FALSE(CallTapPlan::unavailable().canCapture());
    EXPECT_TRUE(CallTapPlan::systemWideExcludingSelf().canCapture());
    EXPECT_TRUE(CallTapPlan::systemWideExcludingSelf().isSystemWide());
    EXPECT_FALSE(CallTapPlan::processes({1}).isSystemWide());
}

// Matching ignores letter case and accepts an id itself, its dotted sub-identifiers and its listed
// helpers. The dot matters: "com.apple.safari.SafeBrowsing" belongs to Safari, "com.apple.safarix"
// does not.
TEST(CallTapTargetsTest, MatchesTheAppAndItsHelperFamily) {
    const struct {
        const char* candidate;
        const char* app;
        bool matches;
    } cases[] = {
        {"com.apple.WebKit.WebContent", "com.apple.SAFARI", true},
        {"com.apple.webkit.gpu", "com.apple.safaritechnologypreview", true},
        {"com.apple.WebKit.GPU.helper", "com.apple.safari", true},
        {"com.apple.WebKit.GPUx", "com.apple.safari", false},
        {"com.apple.WebKit.Networking", "com.apple.safari", false},
        {"com.apple.safari.SafeBrowsing", "com.apple.safari", true},
        {"com.apple.safarix", "com.apple.safari", false},
        {"COM.APPLE.SAFARI", "com.apple.safari", true},
        {"us.zoom.anything", "us.zoom.xos", true},
        {"us.zoom", "us.zoom.xos", false},
        {"org.mozilla.plugincontainer", "org.mozilla.firefoxdeveloperedition", true},
        {"org.mozilla.plugincontainer", "org.mozilla.thunderbird", false},
        {"com.apple.avconferenced", "com.apple.FaceTime", true},
        {"com.google.Chrome.helper", "com.google.Chrome", true},
        {"com.google.Chrome", "com.google.Chrome.helper", false},
    };
    for (const auto& c : cases) {
        // The candidate goes first and the app second, and swapping them changes the result:
        // Chrome's helper belongs to Chrome, but Chrome doesn't belong to its helper.
        EXPECT_EQ(CallTapTargets::matches(QString::fromUtf8(c.candidate), QString::fromUtf8(c.app)), c.matches)
            << c.candidate << " / " << c.app;
    }
}

// The app's own id comes first, followed by its helpers; an app without listed helpers, such as
// Teams, yields just itself.
TEST(CallTapTargetsTest, BundleIDsListTheFamilyLowerCased) {
    EXPECT_EQ(CallTapTargets::bundleIDs(u"COM.APPLE.FACETIME"_s),
              QStringList({u"com.apple.facetime"_s, u"com.apple.avconferenced"_s}));
    EXPECT_EQ(CallTapTargets::bundleIDs(u"com.apple.Safari"_s),
              QStringList({u"com.apple.safari"_s, u"com.apple.webkit.gpu"_s, u"com.apple.webkit.webcontent"_s}));
    EXPECT_EQ(CallTapTargets::bundleIDs(u"Com.Microsoft.Teams2"_s), QStringList({u"com.microsoft.teams2"_s}));
    // Adding or removing a family means changing this count.
    EXPECT_EQ(CallTapTargets::helperFamilies().size(), 6);
    // Stored as written.
    EXPECT_EQ(CallTapTargets::helperFamilies().value(u"com.apple.safari"_s).first(), u"com.apple.WebKit.GPU"_s);
}

// The threshold is 14.4.0, compared from the major number down: 14.3.9 fails despite its high
// patch, and 15.0.0 passes despite its low minor.
TEST(CallTranscriptSupportTest, NeedsTheMinimumVersion) {
    const struct {
        int major, minor, patch;
        bool supported;
    } cases[] = {
        {14, 3, 9, false}, {14, 4, 0, true}, {14, 5, 0, true}, {15, 0, 0, true}, {13, 9, 9, false}, {14, 4, 7, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallTranscriptSupport::isSupported(c.major, c.minor, c.patch), c.supported)
            << c.major << "." << c.minor << "." << c.patch;
    }
}

}  // namespace
}  // namespace orbly
