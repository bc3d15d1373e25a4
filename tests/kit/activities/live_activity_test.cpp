/*
 * Checks the activity value types in isolation: small builders make activities from fixed data,
 * and tables of cases run them through the queries and equality of LiveActivity. One group of
 * tests turns enumerators into text and back, another checks what payload constructors do with
 * out-of-range numbers, and the rest compare priority, peek time and ear placement row by row. The
 * tests share only constants and builders, so they can run in any order. The one order that
 * matters is that of oneOfEach(), whose positions are cast to LiveActivity::Kind.
 */
#include "kit/activities/live_activity.h"
#include "kit/activities/privacy_state.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

// NaN compares unequal even to itself, so no test here expects NaN back: a payload given one is
// expected to hold an absent fraction, and two timers holding one are expected to differ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using DPhase = DictationActivity::Phase;
using DrivePhase = DriveActivity::Phase;

// The other two fields are held constant, so two activities built here can differ only in their
// phase. The equality table relies on this to pin an inequality on the phase alone.
LiveActivity dictation(DPhase phase) {
    return DictationActivity{std::move(phase), 10, false};
}
// The count and the call identifier are fixed for the same reason as in dictation(): only the
// state varies between two results.
LiveActivity callTranscript(CallTranscriptActivity::State state) {
    return CallTranscriptActivity{state, 10, u"call-1"_s};
}
// Progress stays at 0.5 and the message stays absent, even for succeeded and failed, so the
// priority table sees the effect of the state and nothing else.
LiveActivity custom(CustomActivity::State state) {
    return CustomActivity(u"build"_s, u"Build"_s, u"hammer"_s, 0.5, state, std::nullopt);
}
// Name, path and free bytes are constant, so the busy rows of the equality table test nothing but
// the phase and the blocker it carries.
LiveActivity drive(DrivePhase phase) {
    return DriveActivity{u"Backup"_s, u"/media/backup"_s, 1000, std::move(phase)};
}
LiveActivity nowPlaying(bool playing) {
    return LiveActivity::NowPlaying{u"Song"_s, u"Band"_s, playing};
}

// A fixed instant in UTC keeps the results independent of the clock and the time zone of the
// machine running the tests.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());

// One of every case, in declaration order.
std::vector<LiveActivity> oneOfEach() {
    // A new case must go in at the position of its enumerator, not at the end, because
    // ReportsItsSource casts each index to LiveActivity::Kind. That test's list of expected
    // sources has to grow at the same position.
    return {
        LiveActivity::Charging{80, true},
        LiveActivity::Bluetooth{u"Earbuds"_s, BluetoothKind::headphones, 70, true},
        LiveActivity::Timer{u"Tea"_s, 100, 60},
        nowPlaying(true),
        LiveActivity::Meeting{u"Standup"_s, kStart, kStart.addSecs(900), true},
        LiveActivity::Volume{0.5, false},
        LiveActivity::Focus{FocusPhase::work, 1, 100, 1500},
        LiveActivity::Reminder{u"Call back"_s, kStart},
        DownloadActivity(u"d1"_s, u"file.zip"_s, 0.5, 100),
        LiveActivity::DownloadFinished{u"file.zip"_s, u"/tmp/file.zip"_s, 100},
        drive(DrivePhase::mounted()),
        LiveActivity::BatteryAlert{20, BatteryAlertKind::low},
        LiveActivity::CapsLock{true},
        custom(CustomActivity::State::running),
        dictation(DPhase::listening()),
        callTranscript(CallTranscriptActivity::State::transcribing),
    };
}

TEST(ActivitySource, RoundTripsItsCaseNamesExactly) {
    // The assertion stops the test before front() and back() could be called on an empty list. The
    // 16 sources do not pair up with the 16 activities of oneOfEach(): download is the source of
    // two of those, and privacy of none.
    ASSERT_EQ(allActivitySources.size(), 16u);
    EXPECT_EQ(toString(allActivitySources.front()), u"charging"_s);
    EXPECT_EQ(toString(allActivitySources.back()), u"callTranscript"_s);
    for (const ActivitySource source : allActivitySources) {
        EXPECT_EQ(activitySourceFromString(toString(source)), source);
    }
    // Each text is a near miss: wrong capitals, a mere prefix, all lower case, nothing at all, and
    // a trailing space. Parsing must therefore match the whole text exactly, without trimming or
    // folding case.
    for (const QString& text : {u"CallTranscript"_s, u"call"_s, u"nowplaying"_s, u""_s, u"charging "_s}) {
        EXPECT_FALSE(activitySourceFromString(text).has_value()) << text.toStdString();
    }
}

TEST(LiveActivity, ReportsItsSource) {
    // Read in step with oneOfEach(). Download stands twice in a row because a running and a
    // finished download are separate kinds that report one source.
    const ActivitySource expected[] = {
        ActivitySource::charging, ActivitySource::bluetooth, ActivitySource::timer,    ActivitySource::nowPlaying,
        ActivitySource::meeting,  ActivitySource::volume,    ActivitySource::focus,    ActivitySource::reminder,
        ActivitySource::download, ActivitySource::download,  ActivitySource::drive,    ActivitySource::battery,
        ActivitySource::capsLock, ActivitySource::custom,    ActivitySource::dictation, ActivitySource::callTranscript,
    };
    const auto all = oneOfEach();
    // Both lists are indexed together below, so unequal lengths must end the test here rather than
    // read past the end of expected.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Pins the numbering of Kind: it starts at 0 and follows the order of oneOfEach(), so
        // index 8 must be the running download and index 9 the finished one.
        EXPECT_EQ(all[i].kind(), static_cast<LiveActivity::Kind>(i));
        EXPECT_EQ(all[i].source(), expected[i]) << "case " << i;
        EXPECT_NE(all[i].source(), ActivitySource::privacy);
    }
}

TEST(BluetoothKind, ClassifiesNamesByKeyword) {
    struct Case {
        QString name;
        BluetoothKind kind;
    };
    // Several names hit more than one keyword and so fix which kind wins: mouse and trackpad both
    // beat keyboard, and "Beats Pill Speaker" counts as headphones despite its last word.
    // "Kaboomer" shows that a keyword may sit inside a longer word. A name without a match,
    // including the empty one, falls back to generic.
    const Case cases[] = {
        {u"Sony WH-1000XM5"_s, BluetoothKind::headphones},
        {u"My BOSE QC45"_s, BluetoothKind::headphones},
        {u"SoundLink Flex"_s, BluetoothKind::speaker},
        {u"Mouse and Keyboard combo"_s, BluetoothKind::mouse},
        {u"Keyboard with Trackpad"_s, BluetoothKind::trackpad},
        {u"Kaboomer"_s, BluetoothKind::speaker},
        {u"Beats Pill Speaker"_s, BluetoothKind::headphones},
        {u"MX Keys"_s, BluetoothKind::keyboard},
        {u"Xbox Wireless"_s, BluetoothKind::controller},
        {u"Joy-Con (L)"_s, BluetoothKind::controller},
        {u"Car Kit"_s, BluetoothKind::generic},
        {u""_s, BluetoothKind::generic},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyBluetoothName(c.name), c.kind) << c.name.toStdString();
    }
    for (const BluetoothKind kind : allBluetoothKinds) {
        EXPECT_EQ(bluetoothKindFromString(toString(kind)), kind);
    }
    // Unlike the classification of device names, parsing an enumerator's name is case-sensitive,
    // so "Mouse" is not "mouse".
    EXPECT_FALSE(bluetoothKindFromString(u"Mouse"_s).has_value());
}

TEST(LiveActivityPayloads, ClampOnConstruction) {
    struct Case {
        std::optional<double> given;
        std::optional<double> stored;
    };
    // Finite values and infinities are pulled to the nearer end of 0 to 1, so 1.5 and infinity
    // both become 1.0, while 0.25 passes unchanged. NaN has no nearer end and becomes absent, the
    // same as a value that was never given.
    const Case cases[] = {
        {1.5, 1.0}, {-0.2, 0.0}, {0.25, 0.25}, {kInf, 1.0}, {-kInf, 0.0}, {kNaN, std::nullopt}, {std::nullopt, std::nullopt},
    };
    // Downloads and custom activities go through the same table, so the two constructors must keep
    // one clamping rule between them.
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadActivity(u"d"_s, u"n"_s, c.given, 1).fraction, c.stored);
        EXPECT_EQ(CustomActivity(u"c"_s, u"t"_s, u"s"_s, c.given, CustomActivity::State::running, std::nullopt).progress,
                  c.stored);
    }
    // A negative byte count is raised to 0, and a positive one is kept.
    EXPECT_EQ(DownloadActivity(u"d"_s, u"n"_s, 0.5, -5).bytes, 0);
    EXPECT_EQ(DownloadActivity(u"d"_s, u"n"_s, 0.5, 5).bytes, 5);
    // A drive's free bytes get no such treatment: -3 is stored as given, so code that reads
    // freeBytes must be ready for a negative number.
    const DriveActivity stored{u"n"_s, u"/p"_s, -3, DrivePhase::failed()};
    EXPECT_EQ(stored.freeBytes, -3);
    EXPECT_EQ(CustomActivity::defaultSymbol, u"terminal"_s);
}

TEST(LiveActivity, EqualityComparesEveryField) {
    struct Case {
        const char* name;
        LiveActivity a;
        LiveActivity b;
        bool equal;
    };
    // The same visible word in two encodings: one code point for the accented letter, or a plain e
    // followed by a combining accent. QString's own operator compares code units and would call
    // them different, so equality of activities has to compare text by canonical equivalence.
    const QString composed = u"Caf\u00e9"_s;
    const QString decomposed = u"Cafe\u0301"_s;
    // The same moment written with an offset of nine hours (9 * 3600 seconds). Its wall-clock time
    // differs from kStart, its instant does not.
    const QDateTime sameInstantElsewhere = kStart.toTimeZone(QTimeZone(9 * 3600));
    // Most unequal pairs differ in a single field or phase, so a comparison that skips that field
    // fails on a row that names it. An absent value must also stay distinct from a present one, as
    // with a battery level of 0 or a busy phase without a blocker. The finished-download pair
    // checks that different kinds are never equal, however alike their contents.
    const Case cases[] = {
        {"same timer", LiveActivity::Timer{u"Tea"_s, 100, 60}, LiveActivity::Timer{u"Tea"_s, 100, 60}, true},
        {"timers differ in duration", LiveActivity::Timer{u"Tea"_s, 100, 60}, LiveActivity::Timer{u"Tea"_s, 100, 61},
         false},
        {"a NaN equals nothing", LiveActivity::Timer{u"Tea"_s, kNaN, 60}, LiveActivity::Timer{u"Tea"_s, kNaN, 60}, false},
        {"canonically equal titles", LiveActivity::NowPlaying{composed, u"A"_s, true},
         LiveActivity::NowPlaying{decomposed, u"A"_s, true}, true},
        {"battery absent vs 0", LiveActivity::Bluetooth{u"Pad"_s, BluetoothKind::generic, std::nullopt, true},
         LiveActivity::Bluetooth{u"Pad"_s, BluetoothKind::generic, 0, true}, false},
        {"dates by instant", LiveActivity::Meeting{u"M"_s, kStart, kStart, false},
         LiveActivity::Meeting{u"M"_s, sameInstantElsewhere, kStart, false}, true},
        {"dates a second apart", LiveActivity::Reminder{u"R"_s, kStart}, LiveActivity::Reminder{u"R"_s, kStart.addSecs(1)},
         false},
        {"busy with and without a blocker", drive(DrivePhase::busy(u"cp"_s)), drive(DrivePhase::busy(std::nullopt)), false},
        {"busy with other blockers", drive(DrivePhase::busy(u"cp"_s)), drive(DrivePhase::busy(u"rsync"_s)), false},
        {"busy with the same blocker", drive(DrivePhase::busy(u"cp"_s)), drive(DrivePhase::busy(u"cp"_s)), true},
        {"download and finished download", DownloadActivity(u"d"_s, u"f"_s, 1.0, 5),
         LiveActivity::DownloadFinished{u"f"_s, u"d"_s, 5}, false},
        {"inserted into other apps", dictation(DPhase::inserted(u"Mail"_s)), dictation(DPhase::inserted(std::nullopt)),
         false},
        {"inserted into the same app", dictation(DPhase::inserted(composed)), dictation(DPhase::inserted(decomposed)),
         true},
        {"failed with other errors", dictation(DPhase::failed(DictationError::of(DictationError::Kind::noSpeech))),
         dictation(DPhase::failed(DictationError::of(DictationError::Kind::cancelled))), false},
        {"failed for other permissions",
         dictation(DPhase::failed(DictationError::permissionDenied(SystemPermission::microphone))),
         dictation(DPhase::failed(DictationError::permissionDenied(SystemPermission::accessibility))), false},
        {"engine failures compare details", dictation(DPhase::failed(DictationError::engine(u"a"_s))),
         dictation(DPhase::failed(DictationError::engine(u"b"_s))), false},
        {"call transcripts in other states", callTranscript(CallTranscriptActivity::State::paused),
         callTranscript(CallTranscriptActivity::State::transcribing), false},
        {"custom messages", CustomActivity(u"c"_s, u"t"_s, u"s"_s, std::nullopt, CustomActivity::State::running, u"m"_s),
         CustomActivity(u"c"_s, u"t"_s, u"s"_s, std::nullopt, CustomActivity::State::running, std::nullopt), false},
    };
    // Each pair is compared in both directions, which catches an equality that inspects only the
    // left operand's optional values.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST(LiveActivity, PriorityPeekAndActions) {
    struct Case {
        const char* name;
        LiveActivity activity;
        int priority;
        double peek;
        bool actions;
        bool inEar;
    };
    using CS = CallTranscriptActivity::State;
    using S = CustomActivity::State;
    const DictationError noSpeech = DictationError::of(DictationError::Kind::noSpeech);
    // In every row an activity belongs in the ear exactly when its priority is above 0. State can
    // move a type across that line: a call transcript drops from 40 to 0 once it has ended,
    // whereas paused music keeps a priority of 1 and stays. Peek time is independent of priority,
    // so an ejecting drive peeks for 15 with priority 0.
    const Case cases[] = {
        {"call transcript", callTranscript(CS::transcribing), 40, 4, false, true},
        {"paused call transcript", callTranscript(CS::paused), 40, 4, false, true},
        {"ended call transcript", callTranscript(CS::ended), 0, 4, false, false},
        {"listening", dictation(DPhase::listening()), 35, 3, false, true},
        {"finishing", dictation(DPhase::finishing()), 35, 3, false, true},
        {"inserted", dictation(DPhase::inserted(u"Mail"_s)), 0, 3, true, false},
        {"failed dictation", dictation(DPhase::failed(noSpeech)), 0, 4, false, false},
        {"meeting", LiveActivity::Meeting{u"M"_s, kStart, kStart, false}, 30, 3, false, true},
        {"reminder", LiveActivity::Reminder{u"R"_s, kStart}, 25, 3, false, true},
        {"running script", custom(S::running), 24, 4, false, true},
        {"succeeded script", custom(S::succeeded), 0, 4, false, false},
        {"failed script", custom(S::failed), 0, 4, false, false},
        {"focus", LiveActivity::Focus{FocusPhase::shortBreak, 2, 10, 300}, 22, 3, false, true},
        {"timer", LiveActivity::Timer{u"T"_s, 1, 2}, 20, 3, false, true},
        {"download", DownloadActivity(u"d"_s, u"f"_s, std::nullopt, 0), 15, 3, false, true},
        {"playing", nowPlaying(true), 10, 3, false, true},
        {"paused", nowPlaying(false), 1, 3, false, true},
        {"charging", LiveActivity::Charging{50, true}, 0, 3, false, false},
        {"bluetooth", LiveActivity::Bluetooth{u"B"_s, BluetoothKind::mouse, std::nullopt, false}, 0, 3, false, false},
        {"volume", LiveActivity::Volume{0.3, true}, 0, 1.6, false, false},
        {"caps lock", LiveActivity::CapsLock{false}, 0, 1.2, false, false},
        {"battery alert", LiveActivity::BatteryAlert{100, BatteryAlertKind::full}, 0, 4, false, false},
        {"finished download", LiveActivity::DownloadFinished{u"f"_s, u"/f"_s, 1}, 0, 6, true, false},
        {"mounted drive", drive(DrivePhase::mounted()), 0, 6, true, false},
        {"ejecting drive", drive(DrivePhase::ejecting()), 0, 15, false, false},
        {"ejected drive", drive(DrivePhase::ejected()), 0, 3, false, false},
        {"busy drive", drive(DrivePhase::busy(u"cp"_s)), 0, 5, false, false},
        {"failed drive", drive(DrivePhase::failed()), 0, 5, false, false},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure in this pass of the loop, since the four checks below
        // do not name it themselves.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.activity.earPriority(), c.priority);
        // Doubles are compared exactly here, so a duration reached by arithmetic instead of
        // returned as a constant could fail by a rounding error.
        EXPECT_EQ(c.activity.peekDuration(), c.peek);
        EXPECT_EQ(c.activity.hasPeekActions(), c.actions);
        EXPECT_EQ(c.activity.belongsInEar(), c.inEar);
    }
}

TEST(LiveActivity, EarOrderBreaksTiesBySourceName) {
    // An ended transcript and caps lock both have priority 0, which leaves the source name to
    // decide: the third letters differ, and l comes before p.
    const LiveActivity ended = callTranscript(CallTranscriptActivity::State::ended);
    const LiveActivity caps = LiveActivity::CapsLock{true};
    EXPECT_TRUE(LiveActivity::earOrder(ended, caps));  // "callTranscript" < "capsLock"
    EXPECT_FALSE(LiveActivity::earOrder(caps, ended));
    // Another tie at priority 0, settled by "bluetooth" coming before "charging". The payloads'
    // contents play no part, so default ones will do.
    EXPECT_TRUE(LiveActivity::earOrder(LiveActivity::Bluetooth{}, LiveActivity::Charging{}));
    EXPECT_TRUE(LiveActivity::earOrder(nowPlaying(false), caps));  // 1 before 0
    // Two activities of one source must not each come before the other. Sorting with std::sort
    // needs this, and also that nothing comes before itself, which the next check covers.
    EXPECT_FALSE(LiveActivity::earOrder(nowPlaying(true), nowPlaying(false)) &&
                 LiveActivity::earOrder(nowPlaying(false), nowPlaying(true)));
    EXPECT_FALSE(LiveActivity::earOrder(caps, caps));
}

TEST(BorrowedEnumerations, RoundTripTheirNames) {
    // The round-trip loops here would pass with any set of distinct names. The literal spelling of
    // shortBreak and the rejected capitalised names are what tie the text down.
    for (const FocusPhase phase : allFocusPhases) {
        EXPECT_EQ(focusPhaseFromString(toString(phase)), phase);
    }
    EXPECT_EQ(toString(FocusPhase::shortBreak), u"shortBreak"_s);
    EXPECT_FALSE(focusPhaseFromString(u"Work"_s).has_value());
    for (const auto state : allCallTranscriptStates) {
        EXPECT_EQ(callTranscriptStateFromString(toString(state)), state);
    }
    for (const auto state : allCustomActivityStates) {
        EXPECT_EQ(customActivityStateFromString(toString(state)), state);
    }
    for (const auto kind : allBatteryAlertKinds) {
        EXPECT_EQ(batteryAlertKindFromString(toString(kind)), kind);
    }
    for (const auto permission : allSystemPermissions) {
        EXPECT_EQ(systemPermissionFromString(toString(permission)), permission);
    }
    EXPECT_FALSE(batteryAlertKindFromString(u"Full"_s).has_value());
    EXPECT_TRUE(DPhase::listening().isActive());
    EXPECT_FALSE(DPhase::inserted(std::nullopt).isActive());
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces but not inside parentheses.
    EXPECT_FALSE((CallTranscriptActivity{CallTranscriptActivity::State::ended, 0, {}}).isOngoing());
}

TEST(PrivacyState, DerivesItsFlags) {
    EXPECT_FALSE(PrivacyState{}.isActive());
    // Each of the three fields is switched on alone. The second makes the state active without
    // showing the microphone, while the first and the third each suffice to show it. A default
    // state has nothing on and is inactive.
    EXPECT_TRUE((PrivacyState{false, true, false}).isActive());
    EXPECT_FALSE((PrivacyState{false, true, false}).showsMicrophone());
    EXPECT_TRUE((PrivacyState{false, false, true}).showsMicrophone());
    EXPECT_TRUE((PrivacyState{true, false, false}).showsMicrophone());
}

}  // namespace
}  // namespace orbly
