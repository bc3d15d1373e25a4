#pragma once

#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/calls/call_context.h"
#include "kit/calls/call_note.h"
#include "kit/calls/call_note_template.h"
#include "kit/foundation/settings_store.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace orbly {

// When the call-notes panel opens by itself.
enum class CallAutoShowMode { always, calendarOnly, never };

inline constexpr std::array<CallAutoShowMode, 3> allCallAutoShowModes{
    CallAutoShowMode::always, CallAutoShowMode::calendarOnly, CallAutoShowMode::never};

QString toString(CallAutoShowMode mode);
std::optional<CallAutoShowMode> callAutoShowModeFromString(QStringView text);
// "Always", "Only for calendar events", "Never", localised.
QString title(CallAutoShowMode mode);

// Whether the panel opens when a call starts, and when it hides after the call.
struct CallAutoShowPolicy {
    CallAutoShowMode mode = CallAutoShowMode::always;
    QSet<QString> excludedApps;
    bool hideAfterCall = true;
    double hideDelay = 10;  // seconds

    // Never while the screen is locked; always for a call started by hand; never for an
    // excluded app; else by mode.
    bool shouldShow(const CallContext& call, bool screenLocked) const;
    // `hideDelay` after the end, unless hiding is off or the panel is pinned or focused.
    std::optional<QDateTime> hideDate(const QDateTime& callEnded, bool pinned, bool focused) const;

    bool operator==(const CallAutoShowPolicy&) const = default;
};

// The notch's call mode: which activities may still peek and which ears stay.
struct CallModePolicy {
    bool quietPeeks = true;
    bool hideEars = false;

    bool allowsPeek(const LiveActivity& activity, bool callMode) const;
    // With hide-ears in call mode only dictation and call transcripts stay, moved to the
    // front slots; privacy dots are kept.
    EarLayout filterEars(const EarLayout& layout, bool callMode) const;

    bool operator==(const CallModePolicy&) const = default;
};

// The "callNotes." settings as one value. Reading never fails: a missing or mistyped
// value gives the default, numbers are held to their ranges.
struct CallNotesPreferences {
    bool detect = true;
    CallAutoShowMode autoShow = CallAutoShowMode::always;
    bool useCalendar = true;
    QSet<QString> excludedApps;
    bool hideAfterCall = true;
    bool quietPeeks = true;
    bool hideEars = false;
    CallNoteTemplate::Kind templateKind = CallNoteTemplate::Kind::meeting;  // "template" is a keyword
    QString customTemplate;
    double opacity = 1.0;
    bool pinned = false;
    double height = 300.0;
    CallNoteRetention retention = CallNoteRetention::never;
    std::int64_t prompterWPM = 140;
    double prompterFontSize = 30.0;
    bool prompterMirror = false;
    bool prompterVoicePaced = false;

    // Closed ranges (lower, upper) that loading clamps to.
    static constexpr std::pair<double, double> opacityRange{0.6, 1.0};
    static constexpr std::pair<double, double> heightRange{160.0, 520.0};

    static const QString detectKey;
    static const QString autoShowKey;
    static const QString useCalendarKey;
    static const QString excludedAppsKey;
    static const QString hideAfterCallKey;
    static const QString quietPeeksKey;
    static const QString hideEarsKey;
    static const QString templateKey;
    static const QString customTemplateKey;
    static const QString opacityKey;
    static const QString pinnedKey;
    static const QString heightKey;
    static const QString retentionKey;
    static const QString prompterWPMKey;
    static const QString prompterFontSizeKey;
    static const QString prompterMirrorKey;
    static const QString prompterVoicePacedKey;

    // The seventeen defaults with the types the store keeps.
    static QVariantMap registrationDefaults();
    static CallNotesPreferences load(const SettingsStore& defaults);

    // Hides 10 s after a call.
    CallAutoShowPolicy autoShowPolicy() const;
    CallModePolicy callModePolicy() const;
    CallNoteTemplate noteTemplate() const;

    bool operator==(const CallNotesPreferences&) const = default;
};

}  // namespace orbly
