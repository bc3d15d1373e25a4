#pragma once

#include "kit/transcripts/transcript_document.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// How long saved transcripts are kept. The raw value is the day count stored in the
// settings; `never` (kept for ever) is 0. Periods are whole days of 86400 s, not calendar days.
enum class TranscriptRetention : std::int64_t { oneDay = 1, week = 7, month = 30, quarter = 90, never = 0 };

// In the order the settings offer them.
inline constexpr std::array<TranscriptRetention, 5> allTranscriptRetentions{
    TranscriptRetention::oneDay, TranscriptRetention::week, TranscriptRetention::month, TranscriptRetention::quarter,
    TranscriptRetention::never};

inline std::int64_t rawValue(TranscriptRetention retention) { return static_cast<std::int64_t>(retention); }
// 1, 7, 30, 90 and 0; nothing for any other number.
std::optional<TranscriptRetention> transcriptRetentionFromRawValue(std::int64_t days);
// The same, with `month` for every other number.
TranscriptRetention transcriptRetentionFromDays(std::int64_t days);

// "1 day", "7 days", "30 days", "90 days", "Never", localised.
QString label(TranscriptRetention retention);
// The period in seconds; none for `never`.
std::optional<std::int64_t> interval(TranscriptRetention retention);
// `from` plus the period; none for `never`.
std::optional<QDateTime> expiry(TranscriptRetention retention, const QDateTime& from);
// Whether `date` plus the period is at or before `now`; always false for `never`.
bool isExpired(TranscriptRetention retention, const QDateTime& date, const QDateTime& now);
// The ids of the expired entries (by their retention dates), in the entries' order.
QStringList expired(TranscriptRetention retention, const std::vector<TranscriptIndexEntry>& entries,
                    const QDateTime& now);
// The earliest expiry still after `now`; none for `never` or when nothing is pending.
std::optional<QDateTime> nextExpiry(TranscriptRetention retention, const std::vector<TranscriptIndexEntry>& entries,
                                    const QDateTime& now);

}  // namespace orbly
