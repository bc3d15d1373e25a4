/*
 * Names the call-transcript settings, supplies their defaults and reads two of them back from a
 * store. The key strings are the stored names, so changing one leaves values saved under the old
 * name unread.
 */
#include "kit/transcripts/call_transcript_preferences.h"

namespace orbly::CallTranscriptPreferences {

const QString retentionDaysKey = QStringLiteral("callTranscript.retentionDays");
const QString explainerSeenKey = QStringLiteral("callTranscript.explainerSeen");
const QString offerOnCallStartKey = QStringLiteral("callTranscript.offerOnCallStart");
const QString summaryEnabledKey = QStringLiteral("callTranscript.summaryEnabled");
const QString managedDisabledKey = QStringLiteral("DisableCallTranscripts");

QVariantMap defaults() {
    return {
        {retentionDaysKey, QVariant::fromValue(qint64{30})},
        {explainerSeenKey, false},
        {offerOnCallStartKey, true},
        {summaryEnabledKey, false},
    };
}

TranscriptRetention retention(const SettingsStore& settings) {
    // Absence is settled here, so transcriptRetentionFromDays is asked only about a value the
    // store really returned.
    if (!settings.value(retentionDaysKey).isValid()) {
        return TranscriptRetention::month;
    }
    return transcriptRetentionFromDays(settings.integerValue(retentionDaysKey));
}

bool isManagedDisabled(const SettingsStore& settings) {
    return settings.boolValue(managedDisabledKey);
}

}  // namespace orbly::CallTranscriptPreferences
