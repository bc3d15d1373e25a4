/*
 * Checks the short texts and the refresh delay that ActivityText derives, first from plain seconds
 * and percents, then from whole activities. Tables of inputs and expected texts are walked by
 * loops that stream the input or the activity's kind into the failure message. Where the current
 * time matters it is passed in as the fixed instant kNow, so results do not depend on when the
 * tests run. Meetings and reminders carry QDateTime values, while timers, focus, dictation and
 * call transcripts carry seconds as doubles, so both forms must be derived from kNow.
 */
#include "kit/activities/activity_text.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

// Converting an infinity or a NaN to an integer is undefined in C++, so the formatters have to
// catch these before any cast; the tables expect a zero text or the default delay for them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// UTC keeps the offsets below exact: no local time zone or daylight-saving change can shift them.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(10, 0), QTimeZone::utc());

// Rounds to whole milliseconds, the resolution of QDateTime. A negative value gives a past
// instant: later(-600) is 09:50. The argument must be finite, because llround has no defined
// result otherwise.
QDateTime later(double seconds) {
    return kNow.addMSecs(static_cast<qint64>(std::llround(seconds * 1000)));
}

// Remaining time is rounded up, so a running countdown does not show zero early. Up to 59 s it is
// a clock; from there on it is whole minutes, also rounded up: 59.2 becomes 60 s and "1m", 61 s
// becomes "2m", and 3601 s becomes 61 minutes, "1h 1m".
TEST(ActivityText, Countdown) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The last row clamps to 9223372036854775807 s, which is 2562047788015215 h, 30 min and 7 s;
    // the 7 s round up to the 31st minute. An infinity is not clamped this way but gives "0:00".
    const Case cases[] = {
        {0, "0:00"},      {-5, "0:00"},      {0.3, "0:01"},   {7, "0:07"},       {59, "0:59"},
        {59.2, "1m"},     {61, "2m"},        {3599, "1h"},    {3601, "1h 1m"},   {5400, "1h 30m"},
        {7200, "2h"},     {kNaN, "0:00"},    {kInf, "0:00"},  {-kInf, "0:00"},
        // Beyond the 64-bit range the count stands at its limit instead of overflowing.
        {1e300, "2562047788015215h 31m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityText::countdown(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

// The delay runs until the countdown text next changes. At 125 s the text is "3m" until 120 s
// remain, hence 5; at 90 s it is "2m" until 60 remain, hence 30; at 60 s the clock takes over one
// second later, hence 1.
TEST(ActivityText, RefreshDelay) {
    struct Case {
        double seconds;
        double delay;
    };
    // 11.0001 is 0.0001 s from its next change, but the delay is raised to 0.05 so that a caller
    // does not wake in a tight loop. Zero, negative and non-finite inputs give 1.
    const Case cases[] = {{10.4, 0.4}, {10, 1},   {60, 1},    {90, 30},  {120, 60},  {125, 5},
                          {-3, 1},     {0, 1},    {kNaN, 1},  {kInf, 1}, {11.0001, 0.05}};
    // Differences such as 10.4 - 10 are not exact in binary, so the comparison needs a tolerance.
    for (const Case& c : cases) {
        EXPECT_NEAR(ActivityText::refreshDelay(c.seconds), c.delay, 1e-9) << c.seconds;
    }
}

// Elapsed time is cut down to whole seconds, the opposite of a countdown: 59.9 is still "0:59".
// Hours appear once there are some, and minutes are then padded: 3725 = 3600 + 2 × 60 + 5 gives
// "1:02:05".
TEST(ActivityText, ElapsedClockAndPercent) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{59.9, "0:59"}, {61, "1:01"}, {3725, "1:02:05"}, {-4, "0:00"},
                          {kNaN, "0:00"}, {kInf, "0:00"}, {36000, "10:00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityText::elapsedClock(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
    // The argument is already in percent, not a fraction from 0 to 1, and is clamped to 0..100.
    EXPECT_EQ(ActivityText::percent(150), "100%");
    EXPECT_EQ(ActivityText::percent(-3), "0%");
    EXPECT_EQ(ActivityText::percent(42), "42%");
}

// Both methods get the same start and end here, so that they switch to "Now" at the same moment.
// Once the meeting is under way or over, they differ.
TEST(ActivityText, MeetingDetailAndEar) {
    const auto meeting = [](QDateTime start, QDateTime end) {
        return LiveActivity(LiveActivity::Meeting{QStringLiteral("Standup"), start, end, true});
    };
    // 31 s ahead: one minute to go; 30 s ahead it is already "Now".
    EXPECT_EQ(ActivityText::meetingDetail(later(31), later(3600), kNow), "in 1 min");
    EXPECT_EQ(ActivityText::earValue(meeting(later(31), later(3600)), kNow), "1m");
    EXPECT_EQ(ActivityText::meetingDetail(later(30), later(3600), kNow), "Now");
    EXPECT_EQ(ActivityText::earValue(meeting(later(30), later(3600)), kNow), "Now");
    // Ten minutes into a one-hour meeting.
    EXPECT_EQ(ActivityText::earValue(meeting(later(-600), later(3000)), kNow), "50m left");
    // During the meeting the detail stays "Now" while the ear counts what is left: 3000 s is 50
    // minutes. One second after the end the detail says "ended" and the ear is empty.
    EXPECT_EQ(ActivityText::meetingDetail(later(-600), later(3000), kNow), "Now");
    EXPECT_EQ(ActivityText::earValue(meeting(later(-3600), later(-1)), kNow), "");
    EXPECT_EQ(ActivityText::meetingDetail(later(-3600), later(-1), kNow), "ended");
}

TEST(ActivityText, EarValues) {
    // The timer, focus, dictation and call rows are offsets from this number. It has to come from
    // the same kNow that earValue receives, or the differences would be meaningless.
    const double now = ActivityText::referenceSeconds(kNow);
    struct Case {
        LiveActivity activity;
        const char* text;
    };
    // Rounding depends on the activity. Volume rounds to nearest (0.345 gives "35%"), but download
    // and custom fractions are cut (0.999 gives "99%", 0.456 gives "45%"), so unfinished work does
    // not show 100%. Times left round up: 125 s is "3m", and a reminder 90 s ahead is "2m". A
    // muted volume shows "Muted" whatever its level, and a download without a fraction shows its
    // byte count instead.
    const Case cases[] = {
        {LiveActivity::Charging{80, true}, "80%"},
        {LiveActivity::BatteryAlert{9, BatteryAlertKind::critical}, "9%"},
        {LiveActivity::Bluetooth{QStringLiteral("Buds"), BluetoothKind::headphones, 55, true}, "55%"},
        {LiveActivity::Bluetooth{QStringLiteral("Mouse"), BluetoothKind::mouse, std::nullopt, true}, ""},
        {LiveActivity::Timer{QStringLiteral("Tea"), now + 125, 300}, "3m"},
        {LiveActivity::NowPlaying{QStringLiteral("Song"), QStringLiteral("Band"), true}, ""},
        {LiveActivity::Volume{0.345, false}, "35%"},
        {LiveActivity::Volume{0.345, true}, "Muted"},
        {LiveActivity::Volume{kNaN, false}, "0%"},
        {LiveActivity::Volume{kInf, false}, "0%"},
        {LiveActivity::Focus{FocusPhase::work, 2, now + 600, 1500}, "F2 \u00B7 10m"},
        {LiveActivity::Focus{FocusPhase::shortBreak, 2, now + 45, 300}, "Break \u00B7 0:45"},
        {LiveActivity::Reminder{QStringLiteral("Call"), later(20)}, "due"},
        {LiveActivity::Reminder{QStringLiteral("Call"), later(-200)}, "due"},
        {LiveActivity::Reminder{QStringLiteral("Call"), later(90)}, "2m"},
        {DownloadActivity(QStringLiteral("a"), QStringLiteral("a"), 0.999, 10), "99%"},
        // 0.57 × 100 is 56.99… in binary; the fraction still stands for 57 %.
        {DownloadActivity(QStringLiteral("a"), QStringLiteral("a"), 0.57, 10), "57%"},
        {DownloadActivity(QStringLiteral("a"), QStringLiteral("a"), 0.5699, 10), "56%"},
        {DownloadActivity(QStringLiteral("a"), QStringLiteral("a"), std::nullopt, 1500000), "1.5M"},
        {LiveActivity::DownloadFinished{QStringLiteral("a.pdf"), QStringLiteral("/tmp/a.pdf"), 3}, "Done"},
        {DriveActivity{QStringLiteral("Stick"), QStringLiteral("/media/u/Stick"), 5, DriveActivity::Phase::mounted()},
         ""},
        {LiveActivity::CapsLock{true}, "On"},
        {LiveActivity::CapsLock{false}, "Off"},
        {CustomActivity(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("hammer"), 0.456,
                        CustomActivity::State::running, std::nullopt),
         "45%"},
        {CustomActivity(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("hammer"), 0.29,
                        CustomActivity::State::running, std::nullopt),
         "29%"},
        {CustomActivity(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("hammer"), std::nullopt,
                        CustomActivity::State::running, std::nullopt),
         ""},
        {CustomActivity(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("hammer"), 1.0,
                        CustomActivity::State::succeeded, std::nullopt),
         ""},
        {DictationActivity{DictationActivity::Phase::listening(), now - 61, false}, "1:01"},
        {DictationActivity{DictationActivity::Phase::inserted(std::nullopt), now - 61, false}, ""},
        {CallTranscriptActivity{CallTranscriptActivity::State::paused, now - 3725, QStringLiteral("c")}, "1:02:05"},
        {CallTranscriptActivity{CallTranscriptActivity::State::ended, now - 3725, QStringLiteral("c")}, ""},
    };
    // The kind is printed as a number and several rows share one, so tell rows apart by the
    // expected text in the failure.
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityText::earValue(c.activity, kNow), QString::fromUtf8(c.text))
            << static_cast<int>(c.activity.kind());
    }
}

// peekDetail takes no current time, so the start and end times in these rows can be 0. Kinds with
// no detail of their own, such as the timer and volume, give an empty text.
TEST(ActivityText, PeekDetails) {
    const auto drive = [](std::optional<std::int64_t> free, DriveActivity::Phase phase) {
        return LiveActivity(DriveActivity{QStringLiteral("Stick"), QStringLiteral("/media/u/Stick"), free, phase});
    };
    // A missing message and an empty one both fall back to the word for the state: succeeded with
    // an empty QString gives "Done".
    const auto custom = [](CustomActivity::State state, std::optional<QString> message) {
        return LiveActivity(CustomActivity(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("hammer"),
                                           std::nullopt, state, std::move(message)));
    };
    const auto dictation = [](DictationActivity::Phase phase) {
        return LiveActivity(DictationActivity{std::move(phase), 0, false});
    };
    struct Case {
        LiveActivity activity;
        const char* text;
    };
    // Free space uses decimal units: 1500000000 bytes are "1.5 GB". A mounted drive whose free
    // space is unknown gives an empty text. A busy microphone has its own wording, whereas the
    // engine's error text "boom" is replaced by the general "Dictation failed".
    const Case cases[] = {
        {drive(std::nullopt, DriveActivity::Phase::busy(QStringLiteral("vim"))), "In use by vim"},
        {drive(std::nullopt, DriveActivity::Phase::busy(std::nullopt)), "In use, can't eject"},
        {drive(1500000000, DriveActivity::Phase::mounted()), "1.5 GB free"},
        {drive(std::nullopt, DriveActivity::Phase::mounted()), ""},
        {drive(std::nullopt, DriveActivity::Phase::ejecting()), "Ejecting\u2026"},
        {drive(std::nullopt, DriveActivity::Phase::ejected()), "Safe to disconnect"},
        {drive(std::nullopt, DriveActivity::Phase::failed()), "Couldn't eject"},
        {LiveActivity::BatteryAlert{100, BatteryAlertKind::full}, "Charged"},
        {LiveActivity::BatteryAlert{20, BatteryAlertKind::low}, "Battery low"},
        {LiveActivity::BatteryAlert{10, BatteryAlertKind::critical}, "Battery very low"},
        {LiveActivity::CapsLock{true}, "Caps Lock on"},
        {LiveActivity::CapsLock{false}, "Caps Lock off"},
        {custom(CustomActivity::State::running, QStringLiteral("step 3 of 5")), "step 3 of 5"},
        {custom(CustomActivity::State::running, std::nullopt), "Running"},
        {custom(CustomActivity::State::succeeded, QString()), "Done"},
        {custom(CustomActivity::State::failed, std::nullopt), "Failed"},
        {dictation(DictationActivity::Phase::inserted(QStringLiteral("Editor"))), "Inserted \u00B7 Editor"},
        {dictation(DictationActivity::Phase::inserted(std::nullopt)), "Inserted"},
        {dictation(DictationActivity::Phase::failed(DictationError::of(DictationError::Kind::microphoneBusy))),
         "Mic busy"},
        {dictation(DictationActivity::Phase::failed(DictationError::engine(QStringLiteral("boom")))),
         "Dictation failed"},
        {dictation(DictationActivity::Phase::listening()), "Listening\u2026"},
        {dictation(DictationActivity::Phase::finishing()), "Finishing\u2026"},
        {CallTranscriptActivity{CallTranscriptActivity::State::transcribing, 0, {}}, "Transcribing"},
        {CallTranscriptActivity{CallTranscriptActivity::State::paused, 0, {}}, "Transcript paused"},
        {CallTranscriptActivity{CallTranscriptActivity::State::ended, 0, {}}, "Transcript saved"},
        {LiveActivity::Timer{QStringLiteral("Tea"), 0, 300}, ""},
        {LiveActivity::Volume{0.5, false}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityText::peekDetail(c.activity), QString::fromUtf8(c.text))
            << static_cast<int>(c.activity.kind());
    }
}

}  // namespace
}  // namespace orbly
