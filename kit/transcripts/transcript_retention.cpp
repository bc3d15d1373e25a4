/*
 * Decides which saved transcripts have outlived the chosen retention period and when the next one
 * will. All the date questions go through interval and expiry, where an empty result means keeping
 * for ever and is passed on as such. The current time is always handed in, so the same arguments
 * give the same answer.
 */
#include "kit/transcripts/transcript_retention.h"

#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

const QString kTable = QStringLiteral("CallTranscript");

}  // namespace

std::optional<TranscriptRetention> transcriptRetentionFromRawValue(std::int64_t days) {
    // Matches against the list of choices instead of casting, so a stray number cannot become a
    // retention value. 0 is found and gives never, not an empty result.
    for (const auto retention : allTranscriptRetentions) {
        if (rawValue(retention) == days) {
            return retention;
        }
    }
    return std::nullopt;
}

// A stored 14 becomes 30 days, while 0 still means never.
TranscriptRetention transcriptRetentionFromDays(std::int64_t days) {
    return transcriptRetentionFromRawValue(days).value_or(TranscriptRetention::month);
}

QString label(TranscriptRetention retention) {
    switch (retention) {
    case TranscriptRetention::oneDay:
        return L10n::string(kTable, QStringLiteral("1 day"));
    case TranscriptRetention::week:
        return L10n::string(kTable, QStringLiteral("7 days"));
    case TranscriptRetention::month:
        return L10n::string(kTable, QStringLiteral("30 days"));
    case TranscriptRetention::quarter:
        return L10n::string(kTable, QStringLiteral("90 days"));
    case TranscriptRetention::never:
        return L10n::string(kTable, QStringLiteral("Never"));
    }
    // Reached only by a value cast from a number outside the enumeration.
    return {};
}

std::optional<std::int64_t> interval(TranscriptRetention retention) {
    if (retention == TranscriptRetention::never) {
        return std::nullopt;
    }
    // A week gives 7 * 86400 = 604800 seconds.
    return rawValue(retention) * 86400;
}

std::optional<QDateTime> expiry(TranscriptRetention retention, const QDateTime& from) {
    const auto seconds = interval(retention);
    if (!seconds) {
        return std::nullopt;
    }
    return from.addSecs(*seconds);
}

bool isExpired(TranscriptRetention retention, const QDateTime& date, const QDateTime& now) {
    const auto end = expiry(retention, date);
    // The exact moment of expiry already counts as expired.
    return end && *end <= now;
}

QStringList expired(TranscriptRetention retention, const std::vector<TranscriptIndexEntry>& entries,
                    const QDateTime& now) {
    QStringList ids;
    for (const TranscriptIndexEntry& entry : entries) {
        if (isExpired(retention, entry.retentionDate, now)) {
            ids.append(entry.id);
        }
    }
    return ids;
}

std::optional<QDateTime> nextExpiry(TranscriptRetention retention, const std::vector<TranscriptIndexEntry>& entries,
                                    const QDateTime& now) {
    std::optional<QDateTime> next;
    for (const TranscriptIndexEntry& entry : entries) {
        // The complement of isExpired, so that no entry is both expired and pending.
        const auto end = expiry(retention, entry.retentionDate);
        // Skips what has expired and keeps the earliest of the rest; on a tie the first found
        // stays.
        if (end && !(*end <= now) && (!next || *end < *next)) {
            next = end;
        }
    }
    return next;
}

}  // namespace orbly
