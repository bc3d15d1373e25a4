/*
 * Turns stored settings into one preferences value, and that value into the policies that decide
 * when the call panel opens and hides, which activities may peek and which ears stay. Data flows
 * one way: load reads the store, then autoShowPolicy, callModePolicy and noteTemplate copy out the
 * fields they need, so a policy already handed out does not follow later changes. The policies
 * answer from their own fields and arguments alone. The default values stand in the struct, in
 * registrationDefaults and in load, and have to be changed together.
 */
#include "kit/calls/call_notes_preferences.h"

#include "kit/foundation/c_number.h"

#include <algorithm>
#include <cmath>

namespace orbly {

// These texts are also the stored form of the setting, as load parses them back. Renaming one
// makes choices saved under the old text load as "always".
QString toString(CallAutoShowMode mode) {
    switch (mode) {
    case CallAutoShowMode::always:
        return QStringLiteral("always");
    case CallAutoShowMode::calendarOnly:
        return QStringLiteral("calendarOnly");
    case CallAutoShowMode::never:
        return QStringLiteral("never");
    }
    return {};
}

// Matches against toString, so both directions share one spelling. The match is exact and
// case-sensitive, and a mode left out of allCallAutoShowModes can't be parsed.
std::optional<CallAutoShowMode> callAutoShowModeFromString(QStringView text) {
    for (const auto mode : allCallAutoShowModes) {
        if (text == toString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

QString title(CallAutoShowMode mode) {
    switch (mode) {
    case CallAutoShowMode::always:
        return CallNoteText::localized(QStringLiteral("Always"));
    case CallAutoShowMode::calendarOnly:
        return CallNoteText::localized(QStringLiteral("Only for calendar events"));
    case CallAutoShowMode::never:
        return CallNoteText::localized(QStringLiteral("Never"));
    }
    return {};
}

bool CallAutoShowPolicy::shouldShow(const CallContext& call, bool screenLocked) const {
    if (screenLocked) {
        return false;
    }
    // Tested before the exclusions and the mode, so a call started by hand opens the panel even
    // with mode never or an excluded app. Only the screen lock outranks it.
    if (call.source == CallDetectionSource::manual) {
        return true;
    }
    // A call without a bundle identifier can't be excluded and is decided by the mode.
    if (call.appBundleID && excludedApps.contains(*call.appBundleID)) {
        return false;
    }
    switch (mode) {
    case CallAutoShowMode::always:
        return true;
    case CallAutoShowMode::never:
        return false;
    case CallAutoShowMode::calendarOnly:
        return call.calendarEvent.has_value();
    }
    // Reached only when mode holds no listed value; the panel then stays closed.
    return false;
}

std::optional<QDateTime> CallAutoShowPolicy::hideDate(const QDateTime& callEnded, bool pinned, bool focused) const {
    if (!hideAfterCall || pinned || focused) {
        return std::nullopt;
    }
    // Converts seconds to whole milliseconds: 10 gives 10000, and 2.5006 gives 2500.6, rounded to
    // 2501. A plain cast of a double too large for the integer would be undefined, hence the
    // saturating conversion.
    return callEnded.addMSecs(saturatingInt64(std::round(hideDelay * 1000.0)));
}

bool CallModePolicy::allowsPeek(const LiveActivity& activity, bool callMode) const {
    if (!callMode || !quietPeeks) {
        return true;
    }
    using Kind = LiveActivity::Kind;
    // With no default label, compilers can warn when a new kind has no case here; until it gets
    // one, it is held back by the final return.
    switch (activity.kind()) {
    case Kind::timer:
    case Kind::focus:
    case Kind::reminder:
    case Kind::dictation:
    case Kind::callTranscript:
        return true;
    case Kind::batteryAlert:
        // The dereference relies on kind() having just named this alternative. A full battery is
        // held back during a call, while other battery alerts still peek.
        return activity.get<LiveActivity::BatteryAlert>()->kind != BatteryAlertKind::full;
    case Kind::charging:
    case Kind::bluetooth:
    case Kind::nowPlaying:
    case Kind::meeting:
    case Kind::volume:
    case Kind::download:
    case Kind::downloadFinished:
    case Kind::drive:
    case Kind::capsLock:
    case Kind::custom:
        return false;
    }
    return false;
}

EarLayout CallModePolicy::filterEars(const EarLayout& layout, bool callMode) const {
    if (!callMode || !hideEars) {
        return layout;
    }
    std::vector<LiveActivity> kept;
    // The order of activities() decides the slots. If it yields now playing and then dictation,
    // dictation becomes primary and secondary stays unset.
    for (const LiveActivity& activity : layout.activities()) {
        if (activity.kind() == LiveActivity::Kind::dictation || activity.kind() == LiveActivity::Kind::callTranscript) {
            kept.push_back(activity);
        }
    }
    EarLayout filtered;
    if (!kept.empty()) {
        filtered.primary = kept[0];
    }
    // There are two slots, so a third kept activity would be dropped.
    if (kept.size() > 1) {
        filtered.secondary = kept[1];
    }
    // The filtered layout starts out fresh, so without this copy the privacy state would be lost.
    filtered.privacy = layout.privacy;
    return filtered;
}

const QString CallNotesPreferences::detectKey = QStringLiteral("callNotes.detect");
const QString CallNotesPreferences::autoShowKey = QStringLiteral("callNotes.autoShow");
const QString CallNotesPreferences::useCalendarKey = QStringLiteral("callNotes.useCalendar");
const QString CallNotesPreferences::excludedAppsKey = QStringLiteral("callNotes.excludedApps");
const QString CallNotesPreferences::hideAfterCallKey = QStringLiteral("callNotes.hideAfterCall");
const QString CallNotesPreferences::quietPeeksKey = QStringLiteral("callNotes.callMode.quietPeeks");
const QString CallNotesPreferences::hideEarsKey = QStringLiteral("callNotes.callMode.hideEars");
const QString CallNotesPreferences::templateKey = QStringLiteral("callNotes.template");
const QString CallNotesPreferences::customTemplateKey = QStringLiteral("callNotes.customTemplate");
const QString CallNotesPreferences::opacityKey = QStringLiteral("callNotes.opacity");
const QString CallNotesPreferences::pinnedKey = QStringLiteral("callNotes.pinned");
const QString CallNotesPreferences::heightKey = QStringLiteral("callNotes.height");
const QString CallNotesPreferences::retentionKey = QStringLiteral("callNotes.retentionDays");
const QString CallNotesPreferences::prompterWPMKey = QStringLiteral("callNotes.prompter.wpm");
const QString CallNotesPreferences::prompterFontSizeKey = QStringLiteral("callNotes.prompter.fontSize");
const QString CallNotesPreferences::prompterMirrorKey = QStringLiteral("callNotes.prompter.mirror");
const QString CallNotesPreferences::prompterVoicePacedKey = QStringLiteral("callNotes.prompter.voicePaced");

// The qint64 casts fix the stored integer type, and the enum settings are registered as the texts
// their parsers accept.
QVariantMap CallNotesPreferences::registrationDefaults() {
    return {
        {detectKey, true},
        {autoShowKey, QStringLiteral("always")},
        {useCalendarKey, true},
        {excludedAppsKey, QStringList()},
        {hideAfterCallKey, true},
        {quietPeeksKey, true},
        {hideEarsKey, false},
        {templateKey, QStringLiteral("meeting")},
        {customTemplateKey, QString()},
        {opacityKey, 1.0},
        {pinnedKey, false},
        {heightKey, 300.0},
        {retentionKey, qint64(0)},
        {prompterWPMKey, qint64(140)},
        {prompterFontSizeKey, 30.0},
        {prompterMirrorKey, false},
        {prompterVoicePacedKey, false},
    };
}

CallNotesPreferences CallNotesPreferences::load(const SettingsStore& defaults) {
    // "No object for the key": nothing stored and nothing registered.
    auto boolean = [&](const QString& key, bool fallback) {
        // Validity is checked first so that a stored false is told apart from a missing value,
        // which must give the fallback.
        return defaults.value(key).isValid() ? defaults.boolValue(key) : fallback;
    };
    // A text such as "nan" reads as no number: the default.
    auto number = [&](const QString& key, double fallback) {
        const double value = defaults.value(key).isValid() ? defaults.doubleValue(key) : fallback;
        // Has to happen before clamping: comparisons with NaN are false, so std::clamp would hand
        // it through unchanged.
        return std::isnan(value) ? fallback : value;
    };
    CallNotesPreferences p;
    p.detect = boolean(detectKey, true);
    p.autoShow = callAutoShowModeFromString(defaults.stringValue(autoShowKey).value_or(QString()))
                     .value_or(CallAutoShowMode::always);
    p.useCalendar = boolean(useCalendarKey, true);
    // Without a stored list the set stays empty; duplicates in the list collapse.
    if (const auto apps = defaults.stringArrayValue(excludedAppsKey)) {
        p.excludedApps = QSet<QString>(apps->cbegin(), apps->cend());
    }
    p.hideAfterCall = boolean(hideAfterCallKey, true);
    p.quietPeeks = boolean(quietPeeksKey, true);
    p.hideEars = boolean(hideEarsKey, false);
    p.templateKind = callNoteTemplateKindFromString(defaults.stringValue(templateKey).value_or(QString()))
                         .value_or(CallNoteTemplate::Kind::meeting);
    p.customTemplate = defaults.stringValue(customTemplateKey).value_or(QString());
    // A stored 0.2 becomes 0.6 and 1.5 becomes 1.0.
    p.opacity = std::clamp(number(opacityKey, 1.0), opacityRange.first, opacityRange.second);
    p.pinned = boolean(pinnedKey, false);
    p.height = std::clamp(number(heightKey, 300.0), heightRange.first, heightRange.second);
    // A day count that matches no retention choice falls back to never.
    p.retention = callNoteRetentionFromDays(defaults.integerValue(retentionKey)).value_or(CallNoteRetention::never);
    // Read apart from the number helper to stay an integer throughout. A stored 300 becomes 220,
    // and 50 becomes 80.
    const std::int64_t wpm = defaults.value(prompterWPMKey).isValid() ? defaults.integerValue(prompterWPMKey) : 140;
    p.prompterWPM = std::clamp<std::int64_t>(wpm, 80, 220);
    p.prompterFontSize = std::clamp(number(prompterFontSizeKey, 30.0), 24.0, 40.0);
    p.prompterMirror = boolean(prompterMirrorKey, false);
    p.prompterVoicePaced = boolean(prompterVoicePacedKey, false);
    return p;
}

CallAutoShowPolicy CallNotesPreferences::autoShowPolicy() const {
    // Filled by position, so the order must follow the fields of CallAutoShowPolicy. The delay is
    // fixed here and not read from the settings.
    return {autoShow, excludedApps, hideAfterCall, 10};
}

CallModePolicy CallNotesPreferences::callModePolicy() const {
    // Both fields are bool, so swapping them would still compile.
    return {quietPeeks, hideEars};
}

CallNoteTemplate CallNotesPreferences::noteTemplate() const {
    return CallNoteTemplate::make(templateKind, customTemplate);
}

}  // namespace orbly
