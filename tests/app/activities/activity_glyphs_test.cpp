/*
 * Checks the maps that ActivityGlyphs builds for drawing live activities: ear glyphs, chip values,
 * collapsed glyphs, peek icons and details, privacy dots and volume bars. A test builds an
 * activity relative to the fixed moment kNow, passes it with that moment and a Palette where the
 * function takes them, and reads single keys of the returned QVariantMap. The expectations pin the
 * keys and values a view would draw from, above all at the limits: no progress, zero durations,
 * ended activities and NaN.
 */
#include "app/activities/activity_glyphs.h"

#include "kit/activities/activity_text.h"
#include "kit/media/waveform.h"
#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

namespace G = ActivityGlyphs;
using Palette = G::Palette;

// Passed in as the current time, so no expected value depends on the clock of the machine running
// the test.
const double kNow = 800'000'000;  // seconds since the reference date

// A missing key gives an invalid QVariant, which reads as an empty string here, as 0 in num and as
// an invalid colour in col. An expected empty string therefore accepts an absent key as well as an
// empty one.
QString str(const QVariantMap& m, const char* key) {
    return m.value(QString::fromLatin1(key)).toString();
}
double num(const QVariantMap& m, const char* key) {
    return m.value(QString::fromLatin1(key)).toDouble();
}
QColor col(const QVariantMap& m, const char* key) {
    return m.value(QString::fromLatin1(key)).value<QColor>();
}

// Without a progress value the activity has a title and symbol alone, which selects a different
// glyph and chip text than a known fraction does.
LiveActivity custom(QString symbol, std::optional<double> progress,
                    CustomActivity::State state = CustomActivity::State::running) {
    return CustomActivity(QStringLiteral("build"), QStringLiteral("Building"), std::move(symbol), progress, state,
                          std::nullopt);
}

// The activity stores an absolute end time, not the time left, so a negative endsIn makes a timer
// that has already run out.
LiveActivity timer(double endsIn, double duration) {
    return LiveActivity::Timer{QStringLiteral("Tea"), kNow + endsIn, duration};
}

// A negative startsIn gives a meeting already under way, or one that is over once the time since
// its start exceeds length: -600 with 1800 has 1200 s left, -1900 with 1800 ended 100 s ago.
LiveActivity meeting(double startsIn, double length, bool hasLink) {
    return LiveActivity::Meeting{QStringLiteral("Standup"), G::dateAt(kNow + startsIn),
                                 G::dateAt(kNow + startsIn + length), hasLink};
}

TEST(ActivityGlyphs, RingsDrawTheClampedCountdownFraction) {
    const struct {
        double endsIn;
        double duration;
        double drawn;
    } cases[] = {
        {150, 600, 0.75},   // a quarter left
        {30, 0, 0.001},     // duration 0 counts as 1 s: far below zero, the minimum arc
        {-10, 600, 1},      // past its end: full
    };
    for (const auto& c : cases) {
        // The arc shows the time used up, 1 - left / duration: 150 of 600 s left gives 1 - 0.25 =
        // 0.75, and 30 s left over a duration taken as 1 s gives -29, which is raised to 0.001.
        const QVariantMap glyph = G::earGlyph(timer(c.endsIn, c.duration), true, kNow, Palette{});
        EXPECT_EQ(str(glyph, "kind"), QStringLiteral("ring"));
        EXPECT_NEAR(num(glyph, "progress"), c.drawn, 1e-9) << c.endsIn << " " << c.duration;
        EXPECT_EQ(num(glyph, "frame"), 13);
        EXPECT_EQ(num(glyph, "lineWidth"), 2.2);
    }
    // The result stays within 0.001 to 1. NaN compares false with both limits, so a plain clamp
    // can't be relied on for it; it counts as a full ring.
    EXPECT_EQ(G::ringProgress(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(G::ringProgress(1.7), 1);
    EXPECT_EQ(G::ringProgress(-3), 0.001);
}

TEST(ActivityGlyphs, WaveBarsAreAtLeastAsHighAsTheyAreWide) {
    // A level is multiplied by the full height 12 and then raised to the bar width 2.5 if it is
    // lower: 0 gives 2.5, 0.5 gives 6 and 1 gives 12.
    EXPECT_EQ(Waveform::barHeights({0, 0.5, 1}, 2.5, 12), (QVariantList{2.5, 6.0, 12.0}));
    const QVariantMap paused =
        G::chipValue(LiveActivity::NowPlaying{QStringLiteral("a"), QStringLiteral("b"), false}, kNow, std::nullopt,
                     Palette{});
    // A paused track draws its four bars at the minimum height. No colour was passed for it, so
    // the accent is used; the track below gets red, and its 0 to 1 channels become 0 to 255.
    EXPECT_EQ(paused.value(QStringLiteral("heights")).toList(), (QVariantList{2.5, 2.5, 2.5, 2.5}));
    EXPECT_EQ(col(paused, "color"), Palette::accent());
    const QVariantMap tinted = G::chipValue(LiveActivity::NowPlaying{QStringLiteral("a"), QStringLiteral("b"), true},
                                            kNow, RGBColor(1, 0, 0), Palette{});
    EXPECT_EQ(col(tinted, "color"), QColor(255, 0, 0));
}

TEST(ActivityGlyphs, CustomGlyphFollowsProgressAndFallsBackToTerminal) {
    const QVariantMap plain = G::earGlyph(custom(QStringLiteral("hammer"), std::nullopt), false, kNow, Palette{});
    EXPECT_EQ(str(plain, "kind"), QStringLiteral("symbol"));
    EXPECT_EQ(str(plain, "symbol"), QStringLiteral("hammer"));
    EXPECT_EQ(num(plain, "size"), 11);
    EXPECT_EQ(col(plain, "color"), Palette::accent());
    EXPECT_EQ(str(plain, "accessible"), QStringLiteral("Building"));

    // A known progress turns the same activity from a bare symbol into a ring, with the symbol
    // kept inside it, smaller (7 instead of 11) and white instead of accent.
    const QVariantMap ringed = G::earGlyph(custom(QStringLiteral("hammer"), 0.42), false, kNow, Palette{});
    EXPECT_EQ(str(ringed, "kind"), QStringLiteral("ring"));
    EXPECT_EQ(num(ringed, "frame"), 15);
    EXPECT_EQ(str(ringed, "symbol"), QStringLiteral("hammer"));
    EXPECT_EQ(num(ringed, "symbolSize"), 7);
    EXPECT_EQ(col(ringed, "symbolColor"), Palette::white());

    // A script can name a symbol that doesn't exist. The ear, the collapsed view and the peek must
    // each replace it, or one of them would be left with a name it can't draw.
    const LiveActivity unknown = custom(QStringLiteral("no.such.symbol"), std::nullopt);
    EXPECT_EQ(str(G::earGlyph(unknown, false, kNow, Palette{}), "symbol"), QStringLiteral("terminal"));
    EXPECT_EQ(str(G::collapsedGlyph(unknown), "symbol"), QStringLiteral("terminal"));
    EXPECT_EQ(str(G::peekIcon(unknown, Palette{}), "symbol"), QStringLiteral("terminal"));
}

TEST(ActivityGlyphs, ChipValuesOfScriptsAndDownloads) {
    EXPECT_EQ(str(G::chipValue(custom(QStringLiteral("hammer"), 0.42), kNow, std::nullopt, Palette{}), "text"),
              QStringLiteral("42%"));
    // The progress is still 0.42, but a succeeded activity no longer shows a percentage: the state
    // is considered before the fraction.
    EXPECT_EQ(str(G::chipValue(custom(QStringLiteral("hammer"), 0.42, CustomActivity::State::succeeded), kNow,
                               std::nullopt, Palette{}),
                  "text"),
              QString());
    // With no fraction to show, the title takes its place, limited to a width of 64. The tooltip
    // carries the whole title in case the chip cuts it.
    const QVariantMap titled = G::chipValue(custom(QStringLiteral("hammer"), std::nullopt), kNow, std::nullopt, Palette{});
    EXPECT_EQ(str(titled, "text"), QStringLiteral("Building"));
    EXPECT_EQ(num(titled, "maxWidth"), 64);
    EXPECT_EQ(str(titled, "tooltip"), QStringLiteral("Building"));
    EXPECT_FALSE(titled.value(QStringLiteral("monospaced")).toBool());

    const LiveActivity downloading = DownloadActivity(QStringLiteral("1"), QStringLiteral("report.pdf"), std::nullopt, 10);
    const QVariantMap arrow = G::earGlyph(downloading, false, kNow, Palette{});
    EXPECT_EQ(str(arrow, "symbol"), QStringLiteral("arrow.down.circle"));
    EXPECT_EQ(str(arrow, "accessible"), QStringLiteral("Downloading report.pdf"));
    // A progress of 0.0 is known, unlike the nullopt above, so this is a ring and not the arrow.
    // It starts at the minimum arc 0.001 instead of an empty one.
    const LiveActivity started = DownloadActivity(QStringLiteral("1"), QStringLiteral("report.pdf"), 0.0, 10);
    EXPECT_EQ(num(G::earGlyph(started, false, kNow, Palette{}), "progress"), 0.001);
    EXPECT_EQ(str(G::collapsedGlyph(started), "symbol"), QStringLiteral("arrow.down"));
    // Kinds of other views draw nothing here.
    EXPECT_TRUE(G::peekIcon(timer(10, 60), Palette{}).isEmpty());
    EXPECT_TRUE(G::collapsedGlyph(LiveActivity::CapsLock{true}).isEmpty());
}

TEST(ActivityGlyphs, MeetingGlyphBeforeDuringAndAfter) {
    // Starts in ten minutes and has no link, so there is nothing to click and the tooltip is
    // empty. The linked meeting below differs in hasLink alone, which changes symbol, colour,
    // tooltip and accessible text together.
    const QVariantMap ahead = G::earGlyph(meeting(600, 1800, false), true, kNow, Palette{});
    EXPECT_EQ(str(ahead, "symbol"), QStringLiteral("calendar"));
    EXPECT_EQ(col(ahead, "color"), Palette::white());
    EXPECT_EQ(str(ahead, "tooltip"), QString());
    EXPECT_EQ(str(ahead, "accessible"), QStringLiteral("Meeting"));

    const QVariantMap linked = G::earGlyph(meeting(600, 1800, true), true, kNow, Palette{});
    EXPECT_EQ(str(linked, "symbol"), QStringLiteral("video.fill"));
    EXPECT_EQ(col(linked, "color"), Palette::accent());
    EXPECT_EQ(str(linked, "tooltip"), QStringLiteral("Click to join"));
    EXPECT_EQ(str(linked, "accessible"), QStringLiteral("Meeting, click to join"));

    // Began 600 s ago and lasts 1800 s, so a third of the ring is drawn. The ring replaces the
    // calendar symbol while the meeting runs.
    const QVariantMap running = G::earGlyph(meeting(-600, 1800, false), true, kNow, Palette{});
    EXPECT_EQ(str(running, "kind"), QStringLiteral("ring"));
    EXPECT_NEAR(num(running, "progress"), 600.0 / 1800, 1e-9);
    EXPECT_EQ(col(running, "tint"), Palette::accent());
    // 300 s or less left: the break tint, the value too.
    const LiveActivity ending = meeting(-1500, 1800, false);
    EXPECT_EQ(col(G::earGlyph(ending, true, kNow, Palette{}), "tint"), Palette::breakTint());
    EXPECT_EQ(col(G::chipValue(ending, kNow, std::nullopt, Palette{}), "color"), Palette::breakTint());
    // 310 s are left here, just above the limit, while the meeting before has exactly 300 s and
    // already takes the break tint.
    EXPECT_EQ(col(G::earGlyph(meeting(-1490, 1800, false), true, kNow, Palette{}), "tint"), Palette::accent());
    // An empty meeting never shows the ring; after the end the symbol returns.
    EXPECT_EQ(str(G::earGlyph(meeting(0, 0, false), true, kNow, Palette{}), "kind"), QStringLiteral("symbol"));
    // Ended 100 s ago.
    EXPECT_EQ(str(G::earGlyph(meeting(-1900, 1800, false), true, kNow, Palette{}), "kind"), QStringLiteral("symbol"));
}

TEST(ActivityGlyphs, FocusAndReminderGlyphs) {
    // A phase that ended 5 s ago with duration 0: no division by zero may reach the view, and the
    // ring is simply full.
    const LiveActivity work = LiveActivity::Focus{FocusPhase::work, 2, kNow - 5, 0};
    const QVariantMap full = G::earGlyph(work, true, kNow, Palette{});
    EXPECT_EQ(num(full, "progress"), 1);
    EXPECT_EQ(col(full, "tint"), Palette::accent());
    EXPECT_EQ(str(full, "accessible"), QStringLiteral("Focus"));
    // The tint follows the phase, not the time left: a short break has the break tint even halfway
    // through, with 150 of 300 s left.
    const LiveActivity rest = LiveActivity::Focus{FocusPhase::shortBreak, 2, kNow + 150, 300};
    EXPECT_EQ(col(G::earGlyph(rest, true, kNow, Palette{}), "tint"), Palette::breakTint());
    EXPECT_NEAR(num(G::earGlyph(rest, true, kNow, Palette{}), "progress"), 0.5, 1e-9);

    const LiveActivity reminder = LiveActivity::Reminder{QStringLiteral("Call"), G::dateAt(kNow + 60)};
    const QVariantMap before = G::earGlyph(reminder, true, kNow, Palette{});
    EXPECT_EQ(str(before, "symbol"), QStringLiteral("checklist"));
    EXPECT_EQ(col(before, "color"), Palette::white());
    // The moment of the reminder itself already counts as due, so the bell and the break tint
    // appear at exactly +60 s, not after it.
    const QVariantMap due = G::earGlyph(reminder, true, kNow + 60, Palette{});
    EXPECT_EQ(str(due, "symbol"), QStringLiteral("bell.fill"));
    EXPECT_EQ(col(due, "color"), Palette::breakTint());
}

TEST(ActivityGlyphs, NarrowEarsFallBackToTheBareCountdown) {
    // The meeting has 1800 - 600 = 1200 s left, hence 20 minutes. A value of kind "fit" carries
    // two texts, and the shorter one is for an ear too narrow for the first.
    const QVariantMap value = G::chipValue(meeting(-600, 1800, false), kNow, std::nullopt, Palette{});
    EXPECT_EQ(str(value, "kind"), QStringLiteral("fit"));
    EXPECT_EQ(str(value, "text"), QStringLiteral("20m left"));
    EXPECT_EQ(str(value, "alternative"), QStringLiteral("20m"));
    // A text exactly as wide as the space still fits; half a unit more doesn't.
    EXPECT_TRUE(G::fitsFirst(40, 40));
    EXPECT_FALSE(G::fitsFirst(40.5, 40));
}

TEST(ActivityGlyphs, CadenceOfTimeDrivenChips) {
    // A timer ticks towards its own end time, while a meeting's text changes by the minute. The
    // two kinds after them have no time in their chip and return an empty optional, so nothing
    // needs to tick for them.
    EXPECT_EQ(G::cadence(timer(125, 600)), ClockCadence::countdown(kNow + 125));
    EXPECT_EQ(G::cadence(meeting(600, 60, true)), ClockCadence::everyMinute());
    EXPECT_FALSE(G::cadence(custom(QStringLiteral("hammer"), 0.5)));
    EXPECT_FALSE(G::cadence(LiveActivity::NowPlaying{}));
}

TEST(ActivityGlyphs, PrivacyLabels) {
    const struct {
        bool muted, mic, camera;
        const char* label;
    } cases[] = {
        {true, true, true, "Microphone muted, camera in use"},
        {true, false, false, "Microphone muted"},
        {false, true, true, "Microphone and camera in use"},
        {false, true, false, "Microphone in use"},
        {false, false, true, "Camera in use"},
        {false, false, false, ""},
    };
    // Muted takes precedence over in use: with both flags set the label says muted, and the camera
    // is still appended. With muted and microphone both false, the camera alone decides between a
    // label and an empty string.
    for (const auto& c : cases) {
        PrivacyState state;
        state.microphone = c.mic;
        state.camera = c.camera;
        state.microphoneMuted = c.muted;
        EXPECT_EQ(G::privacyLabel(state), QString::fromLatin1(c.label));
    }
    // Muted without microphone use still shows the microphone entry, with the slashed symbol.
    // Passing false as the second argument leaves out the button.
    PrivacyState muted;
    muted.microphoneMuted = true;
    const QVariantMap bare = G::privacyDots(muted, false);
    EXPECT_TRUE(bare.value(QStringLiteral("microphone")).toBool());
    EXPECT_EQ(str(bare, "micSymbol"), QStringLiteral("mic.slash.fill"));
    EXPECT_FALSE(bare.value(QStringLiteral("micButton")).toBool());
    // The tooltip names what a click would do, not the present state: a muted microphone offers to
    // unmute.
    EXPECT_EQ(str(G::privacyDots(muted, true), "micTooltip"), QStringLiteral("Unmute Microphone"));
    muted.microphoneMuted = false;
    muted.microphone = true;
    EXPECT_EQ(str(G::privacyDots(muted, true), "micTooltip"), QStringLiteral("Mute Microphone"));
    EXPECT_FALSE(G::privacyDots(PrivacyState{}, true).value(QStringLiteral("shown")).toBool());
}

TEST(ActivityGlyphs, VolumePeek) {
    const struct {
        double level;
        bool muted;
        const char* symbol;
        int lit;
        const char* value;
    } cases[] = {
        {0.5, false, "speaker.wave.2.fill", 8, "50%"},
        {0.001, false, "speaker.slash.fill", 0, "0%"},
        {0.0011, false, "speaker.wave.1.fill", 0, "0%"},
        {0.34, false, "speaker.wave.2.fill", 5, "34%"},
        {0.67, false, "speaker.wave.3.fill", 11, "67%"},
        {0.8, true, "speaker.slash.fill", 0, "Muted"},
        {1.5, false, "speaker.wave.3.fill", 16, "100%"},
    };
    // The lit count is the level, limited to 1, times 16 segments and rounded: 0.34 gives 5.44 and
    // so 5, 0.67 gives 10.72 and so 11. Up to and including 0.001 the speaker is drawn as silent;
    // 0.0011 already gets a wave although no segment is lit. Muted overrides the level in symbol,
    // bar and text, so 0.8 lights nothing.
    for (const auto& c : cases) {
        const LiveActivity volume = LiveActivity::Volume{c.level, c.muted};
        const QVariantMap icon = G::peekIcon(volume, Palette{});
        EXPECT_EQ(str(icon, "symbol"), QString::fromLatin1(c.symbol)) << c.level;
        EXPECT_EQ(num(icon, "slot"), 22);
        const QVariantMap bar = G::peekDetail(volume, Palette{});
        EXPECT_EQ(bar.value(QStringLiteral("lit")).toInt(), c.lit) << c.level;
        EXPECT_EQ(G::peekValue(volume, kNow), QString::fromLatin1(c.value)) << c.level;
    }
    const QVariantMap half = G::volumeSegments(0.5);
    const QVariantList colors = half.value(QStringLiteral("colors")).toList();
    ASSERT_EQ(colors.size(), 16);
    // 0.5 lights 8 of 16 segments: indexes 0 to 6 are white, index 7, the last lit one, has the
    // accent, and 8 to 15 are faint.
    for (int i = 0; i < 16; ++i) {
        const QColor expected = i < 7 ? Palette::white() : i == 7 ? Palette::accent() : Palette::faint();
        EXPECT_EQ(colors[i].value<QColor>(), expected) << i;
    }
    EXPECT_EQ(str(half, "value"), QStringLiteral("50 percent"));
    EXPECT_EQ(str(half, "label"), QStringLiteral("Volume"));
    // NaN is treated as silence; converting it to an integer unchecked would be undefined
    // behaviour.
    const QVariantMap nan = G::volumeSegments(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.value(QStringLiteral("lit")).toInt(), 0);
    EXPECT_EQ(str(nan, "value"), QStringLiteral("0 percent"));
}

TEST(ActivityGlyphs, PeekIconsAndDetails) {
    const Palette plain;
    const Palette contrast{true};
    // The state within a kind picks symbol and colour. A finished script loses its own symbol:
    // "hammer" gives way to a cross or a tick, and stays while the script runs. A disconnected
    // keyboard and a failed drive keep their device symbol and are dimmed instead.
    const struct {
        LiveActivity activity;
        const char* symbol;
        QColor color;
    } cases[] = {
        {LiveActivity::BatteryAlert{3, BatteryAlertKind::critical}, "battery.0percent", Palette::red()},
        {LiveActivity::BatteryAlert{15, BatteryAlertKind::low}, "battery.25percent", Palette::white()},
        {LiveActivity::BatteryAlert{100, BatteryAlertKind::full}, "battery.100percent.bolt", Palette::accent()},
        {LiveActivity::Charging{40, false}, "powerplug.fill", Palette::white()},
        {LiveActivity::Charging{40, true}, "bolt.fill", Palette::accent()},
        {LiveActivity::CapsLock{true}, "capslock.fill", Palette::accent()},
        {LiveActivity::CapsLock{false}, "capslock", Palette::white()},
        {custom(QStringLiteral("hammer"), std::nullopt, CustomActivity::State::failed), "xmark.circle.fill",
         Palette::red()},
        {custom(QStringLiteral("hammer"), std::nullopt, CustomActivity::State::succeeded), "checkmark.circle.fill",
         Palette::accent()},
        {custom(QStringLiteral("hammer"), std::nullopt), "hammer", Palette::white()},
        {LiveActivity::Bluetooth{QStringLiteral("Keys"), BluetoothKind::keyboard, std::nullopt, false}, "keyboard",
         plain.dim()},
        {DriveActivity{QStringLiteral("USB"), QStringLiteral("/media/usb"), std::nullopt,
                       DriveActivity::Phase::failed()},
         "externaldrive.fill", plain.dim()},
        {LiveActivity::Reminder{QStringLiteral("Call"), G::dateAt(kNow)}, "bell.fill", Palette::breakTint()},
    };
    for (const auto& c : cases) {
        const QVariantMap icon = G::peekIcon(c.activity, plain);
        EXPECT_EQ(str(icon, "symbol"), QString::fromLatin1(c.symbol));
        EXPECT_EQ(col(icon, "color"), c.color) << c.symbol;
    }
    // Higher contrast raises the opacity of dimmed text. QColor stores alpha in integer steps, so
    // the value read back is only close to the one set, hence the tolerance.
    EXPECT_NEAR(plain.dim().alphaF(), 0.56, 1e-3);
    EXPECT_NEAR(contrast.dim().alphaF(), 0.8, 1e-3);

    const LiveActivity keyboard = LiveActivity::Bluetooth{QStringLiteral("Keys"), BluetoothKind::keyboard, std::nullopt, false};
    const QVariantMap bt = G::peekDetail(keyboard, contrast);
    EXPECT_EQ(str(bt, "status"), QStringLiteral("Disconnected"));
    EXPECT_EQ(col(bt, "statusColor"), contrast.dim());
    EXPECT_EQ(str(G::peekDetail(LiveActivity::Charging{40, false}, plain), "text"), QStringLiteral("On battery"));

    const QVariantMap failed =
        G::peekDetail(custom(QStringLiteral("hammer"), std::nullopt, CustomActivity::State::failed), plain);
    EXPECT_EQ(col(failed, "detailColor"), Palette::red());

    // Varies the phase alone, so a difference between the results below comes from the phase.
    const auto drive = [](DriveActivity::Phase phase) {
        return G::peekDetail(DriveActivity{QStringLiteral("USB Stick"), QStringLiteral("/media/usb"), std::nullopt, phase},
                             Palette{});
    };
    const QVariantMap mounted = drive(DriveActivity::Phase::mounted());
    EXPECT_TRUE(mounted.value(QStringLiteral("showsEject")).toBool());
    EXPECT_EQ(str(mounted, "ejectLabel"), QStringLiteral("Eject USB Stick"));
    EXPECT_EQ(str(mounted, "ejectTitle"), QStringLiteral("Eject"));
    // Ejecting makes sense just while the drive is mounted and idle; in the phases listed here the
    // button must be gone.
    for (const auto& phase : {DriveActivity::Phase::ejecting(), DriveActivity::Phase::ejected(),
                              DriveActivity::Phase::busy(std::nullopt), DriveActivity::Phase::failed()}) {
        EXPECT_FALSE(drive(phase).value(QStringLiteral("showsEject")).toBool());
    }
    const QVariantMap download = G::peekDetail(
        LiveActivity::DownloadFinished{QStringLiteral("report.pdf"), QStringLiteral("/tmp/report.pdf"), 10}, plain);
    EXPECT_EQ(str(download, "revealLabel"), QStringLiteral("Show in File Manager"));
    EXPECT_EQ(str(download, "label"), QStringLiteral("Downloaded report.pdf"));
}

TEST(ActivityGlyphs, PeeksOfEarOnlyKindsShowOnlyTheValue) {
    // Built with ordinary, drawable values, so the empty maps below come from the kind and not
    // from missing data.
    const LiveActivity kinds[] = {timer(30, 60), LiveActivity::NowPlaying{}, meeting(600, 60, false),
                                  LiveActivity::Focus{FocusPhase::work, 1, kNow + 60, 600},
                                  DownloadActivity(QStringLiteral("1"), QStringLiteral("a"), 0.5, 1)};
    for (const auto& a : kinds) {
        EXPECT_TRUE(G::peekIcon(a, Palette{}).isEmpty());
        EXPECT_TRUE(G::peekDetail(a, Palette{}).isEmpty());
    }
    EXPECT_EQ(G::peekValue(timer(30, 60), kNow), QStringLiteral("0:30"));
    // No activity at all is a valid argument and gives an empty text.
    EXPECT_EQ(G::peekValue(std::nullopt, kNow), QString());
}

}  // namespace
}  // namespace orbly
