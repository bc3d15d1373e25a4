#pragma once

#include "kit/foundation/settings_store.h"
#include "kit/transcripts/transcript_retention.h"

#include <QString>
#include <QVariantMap>

namespace orbly {

// The call-transcript settings and the administrator's switch.
namespace CallTranscriptPreferences {

extern const QString retentionDaysKey;     // "callTranscript.retentionDays", integer days
extern const QString explainerSeenKey;     // "callTranscript.explainerSeen"
extern const QString offerOnCallStartKey;  // "callTranscript.offerOnCallStart"
extern const QString summaryEnabledKey;    // "callTranscript.summaryEnabled"
// "DisableCallTranscripts": set from outside, never registered or written by the app.
extern const QString managedDisabledKey;

// The four registered defaults: 30 (qint64), false, true, false.
QVariantMap defaults();

// `month` when nothing is stored (registered defaults included); otherwise the stored
// number as an integer, mapped by transcriptRetentionFromDays.
TranscriptRetention retention(const SettingsStore& settings);
// The boolean of "DisableCallTranscripts" in the given store; false when absent.
bool isManagedDisabled(const SettingsStore& settings);

}  // namespace CallTranscriptPreferences

}  // namespace orbly
