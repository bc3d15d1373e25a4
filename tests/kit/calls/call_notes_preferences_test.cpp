/*
 * Checks how stored settings become call note preferences, and how small policy values then decide
 * what appears during a call. Loading never fails on the odd input tried here: it falls back,
 * clamps or coerces, and the loaded value can hand out a note template and an auto-show policy.
 * That policy decides when the notes show and when they hide again. A separate call mode policy
 * filters peeks and ears, and is built directly from two flags.
 */
#include "kit/calls/call_notes_preferences.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using P = CallNotesPreferences;

TEST(CallNotesPreferences, EmptyAndRegisteredStoresGiveTheDefaults) {
    MemorySettingsStore empty;
    // An untouched store and one holding the registered defaults must load alike, so the defaults
    // in the struct and those in the registration map have to be changed together.
    EXPECT_EQ(P::load(empty), P{});
    MemorySettingsStore registered;
    registered.registerDefaults(P::registrationDefaults());
    EXPECT_EQ(P::load(registered), P{});
    const QVariantMap defaults = P::registrationDefaults();
    // A newly registered preference changes this count, which is a prompt to cover its default
    // here as well.
    EXPECT_EQ(defaults.size(), 17);
    // The stored type matters as well as the value: opacity is registered as a double, while whole
    // numbers such as the speed are 64-bit integers.
    EXPECT_EQ(defaults.value(P::opacityKey).typeId(), QMetaType::Double);
    EXPECT_EQ(defaults.value(P::prompterWPMKey).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults.value(P::retentionKey), QVariant(qint64(0)));
    EXPECT_EQ(defaults.value(P::autoShowKey), QVariant(u"always"_s));
    EXPECT_EQ(P{}.noteTemplate(), CallNoteTemplate::make(CallNoteTemplate::Kind::meeting, QString()));
}

TEST(CallNotesPreferences, OddValuesFallBackOrAreClamped) {
    // Enumerated values match by exact stored name or number, so "Never" falls back to always and
    // 14 days to never. Numbers may be stored as integers or doubles and are clamped: opacity to
    // 0.6–1.0, height to 160–520, font size to 24–40 and speed to 80–220. Fractions of a speed are
    // cut off, so 150.9 gives 150. Excluded apps must be a list; a lone string gives an empty set,
    // and duplicates collapse.
    const struct {
        const char* what;
        QVariantMap stored;
        // Each row checks one field through its own lambda; std::function gives these distinct
        // lambda types a common type for the array.
        std::function<bool(const P&)> check;
    } cases[] = {
        {"mode case matters", {{P::autoShowKey, u"Never"_s}}, [](const P& p) { return p.autoShow == CallAutoShowMode::always; }},
        {"calendarOnly", {{P::autoShowKey, u"calendarOnly"_s}},
         [](const P& p) { return p.autoShow == CallAutoShowMode::calendarOnly; }},
        {"template title", {{P::templateKey, u"Stand-up"_s}},
         [](const P& p) { return p.templateKind == CallNoteTemplate::Kind::meeting; }},
        {"oneOnOne", {{P::templateKey, u"oneOnOne"_s}},
         [](const P& p) { return p.templateKind == CallNoteTemplate::Kind::oneOnOne; }},
        {"single excluded app", {{P::excludedAppsKey, u"us.zoom.xos"_s}}, [](const P& p) { return p.excludedApps.isEmpty(); }},
        {"excluded apps", {{P::excludedAppsKey, QStringList{u"a"_s, u"b"_s, u"a"_s}}},
         [](const P& p) { return p.excludedApps == QSet<QString>{u"a"_s, u"b"_s}; }},
        {"opacity low", {{P::opacityKey, 0.2}}, [](const P& p) { return p.opacity == 0.6; }},
        {"opacity high", {{P::opacityKey, 1.5}}, [](const P& p) { return p.opacity == 1.0; }},
        {"opacity nan text", {{P::opacityKey, u"nan"_s}}, [](const P& p) { return p.opacity == 1.0; }},
        {"height low", {{P::heightKey, qint64(100)}}, [](const P& p) { return p.height == 160; }},
        {"height high", {{P::heightKey, 900.0}}, [](const P& p) { return p.height == 520; }},
        {"font low", {{P::prompterFontSizeKey, 12.0}}, [](const P& p) { return p.prompterFontSize == 24; }},
        {"font high", {{P::prompterFontSizeKey, qint64(48)}}, [](const P& p) { return p.prompterFontSize == 40; }},
        {"wpm high", {{P::prompterWPMKey, qint64(500)}}, [](const P& p) { return p.prompterWPM == 220; }},
        {"wpm low", {{P::prompterWPMKey, qint64(10)}}, [](const P& p) { return p.prompterWPM == 80; }},
        {"wpm text", {{P::prompterWPMKey, u"fast"_s}}, [](const P& p) { return p.prompterWPM == 80; }},
        {"wpm in range", {{P::prompterWPMKey, 150.9}}, [](const P& p) { return p.prompterWPM == 150; }},
        {"retention 14", {{P::retentionKey, qint64(14)}}, [](const P& p) { return p.retention == CallNoteRetention::never; }},
        {"retention 90", {{P::retentionKey, qint64(90)}}, [](const P& p) { return p.retention == CallNoteRetention::quarter; }},
        {"flags by coercion", {{P::detectKey, u"no"_s}, {P::hideEarsKey, qint64(1)}, {P::pinnedKey, u"YES"_s}},
         [](const P& p) { return !p.detect && p.hideEars && p.pinned; }},
        {"custom text", {{P::customTemplateKey, u"# {title}"_s}}, [](const P& p) { return p.customTemplate == u"# {title}"_s; }},
    };
    for (const auto& c : cases) {
        // A fresh store for each row keeps one stored value from influencing the next.
        MemorySettingsStore store;
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it) {
            ASSERT_TRUE(store.setValue(it.key(), it.value())) << c.what;
        }
        EXPECT_TRUE(c.check(P::load(store))) << c.what;
    }
    // The wpm default stands only while nothing is stored or registered.
    MemorySettingsStore store;
    // Compare the "wpm text" row above: a stored value that is no number ends at the lower bound
    // of 80, not at this default of 140.
    EXPECT_EQ(P::load(store).prompterWPM, 140);
}

// The event, when asked for, carries no meeting link, so the calendar-only rows show that having
// an event is enough.
CallContext call(CallDetectionSource source, std::optional<QString> app, bool event) {
    const QDateTime start(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc());
    std::optional<CallCalendarEvent> calendarEvent;
    if (event) {
        calendarEvent = CallCalendarEvent{u"E"_s, u"Sync"_s, start, start.addSecs(1800), false};
    }
    return CallContext(u"C"_s, source, std::move(app), std::nullopt, std::nullopt, calendarEvent, start, {});
}

TEST(CallAutoShowPolicy, ShouldShow) {
    const QSet<QString> excluded{u"us.zoom.xos"_s};
    // The rows fix the order of precedence. A locked screen blocks everything, a manual start then
    // beats both the exclusion list and the never mode, an excluded app loses even in always mode
    // with an event, and only after that does the mode decide.
    const struct {
        const char* what;
        CallAutoShowMode mode;
        CallContext call;
        bool locked;
        bool show;
    } cases[] = {
        {"locked, even manual", CallAutoShowMode::always, call(CallDetectionSource::manual, std::nullopt, false), true, false},
        {"manual excluded app in never", CallAutoShowMode::never, call(CallDetectionSource::manual, u"us.zoom.xos"_s, false),
         false, true},
        {"excluded app", CallAutoShowMode::always, call(CallDetectionSource::callApp, u"us.zoom.xos"_s, true), false, false},
        {"always", CallAutoShowMode::always, call(CallDetectionSource::browser, u"com.google.Chrome"_s, false), false, true},
        {"never", CallAutoShowMode::never, call(CallDetectionSource::callApp, u"x"_s, true), false, false},
        {"calendar only, none", CallAutoShowMode::calendarOnly, call(CallDetectionSource::callApp, u"x"_s, false), false, false},
        {"calendar only, event", CallAutoShowMode::calendarOnly, call(CallDetectionSource::callApp, u"x"_s, true), false, true},
    };
    for (const auto& c : cases) {
        // The hiding settings stay the same in all rows, so a result depends only on the mode, the
        // call and the lock.
        const CallAutoShowPolicy policy{c.mode, excluded, true, 10};
        EXPECT_EQ(policy.shouldShow(c.call, c.locked), c.show) << c.what;
    }
}

TEST(CallAutoShowPolicy, HideDate) {
    const QDateTime end(QDate(2025, 3, 7), QTime(9, 30), QTimeZone::utc());
    const CallAutoShowPolicy policy = P{}.autoShowPolicy();
    // The default delay is 10 seconds, so a call ending at 09:30:00 hides at 09:30:10. Either of
    // the two flags being true cancels the hiding, and no date is returned.
    EXPECT_EQ(policy.hideDate(end, false, false), end.addSecs(10));
    EXPECT_EQ(policy.hideDate(end, true, false), std::nullopt);
    EXPECT_EQ(policy.hideDate(end, false, true), std::nullopt);
    // Changing a copy leaves the default delay in place, so the missing date can only come from
    // the switch.
    CallAutoShowPolicy off = policy;
    off.hideAfterCall = false;
    EXPECT_EQ(off.hideDate(end, false, false), std::nullopt);
}

LiveActivity dictation() {
    return DictationActivity{DictationActivity::Phase::listening(), 1, false};
}
LiveActivity transcript() {
    return CallTranscriptActivity{CallTranscriptActivity::State::transcribing, 1, u"C"_s};
}
LiveActivity nowPlaying() {
    return LiveActivity::NowPlaying{u"Song"_s, u"Artist"_s, true};
}

TEST(CallModePolicy, PeeksInCallMode) {
    const CallModePolicy quiet{true, false};
    // The activity kind alone does not settle the answer: low and critical battery alerts pass in
    // call mode, while a full battery does not.
    const struct {
        LiveActivity activity;
        bool allowed;
    } cases[] = {
        {LiveActivity::Volume{0.5, false}, false},
        {LiveActivity::BatteryAlert{10, BatteryAlertKind::low}, true},
        {LiveActivity::BatteryAlert{5, BatteryAlertKind::critical}, true},
        {LiveActivity::BatteryAlert{100, BatteryAlertKind::full}, false},
        {LiveActivity::Timer{u"Tea"_s, 100, 60}, true},
        {nowPlaying(), false},
        {dictation(), true},
        {transcript(), true},
        {LiveActivity::CapsLock{true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quiet.allowsPeek(c.activity, true), c.allowed) << int(c.activity.kind());
        // The filter needs both call mode and the policy's first flag. Without either, every
        // activity in the table may peek, and the next check shows that the ear flag does not
        // restrict peeks.
        EXPECT_TRUE(quiet.allowsPeek(c.activity, false));
        EXPECT_TRUE((CallModePolicy{false, true}).allowsPeek(c.activity, true));
    }
}

TEST(CallModePolicy, HideEarsKeepsDictationAndTranscripts) {
    const PrivacyState privacy{true, false, true};
    const EarLayout layout{nowPlaying(), dictation(), transcript(), privacy};
    const CallModePolicy hide{true, true};
    // Now playing is removed and the remaining activities move forward in their order, which
    // leaves the third slot empty. The privacy state passes through unchanged.
    EXPECT_EQ(hide.filterEars(layout, true), (EarLayout{dictation(), transcript(), std::nullopt, privacy}));
    // Outside call mode, or with the second flag off, the layout comes back as it was.
    EXPECT_EQ(hide.filterEars(layout, false), layout);
    EXPECT_EQ((CallModePolicy{true, false}).filterEars(layout, true), layout);
    const EarLayout other{nowPlaying(), LiveActivity::CapsLock{true}, std::nullopt, privacy};
    // With nothing worth keeping, all three slots empty out, yet the privacy state still survives.
    EXPECT_EQ(hide.filterEars(other, true), (EarLayout{std::nullopt, std::nullopt, std::nullopt, privacy}));
}

}  // namespace
}  // namespace orbly
