#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

// One call's notes: a Markdown body with its key, title and dates.
struct CallNote {
    QString key;  // normally the call's note key; the note's identity
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt;  // when the body last changed
    QString body;

    // An absent `updatedAt` is `createdAt`.
    CallNote(QString key, QString title, QDateTime createdAt, std::optional<QDateTime> updatedAt, QString body);

    // The body equals the template text, both trimmed of white space and line breaks.
    bool isUntouched(const QString& templateText) const;

    bool operator==(const CallNote&) const = default;
};

// How long call notes live, as a number of days (0: for ever).
enum class CallNoteRetention : std::int64_t { never = 0, week = 7, month = 30, quarter = 90, year = 365 };

inline constexpr std::array<CallNoteRetention, 5> allCallNoteRetentions{
    CallNoteRetention::never, CallNoteRetention::week, CallNoteRetention::month, CallNoteRetention::quarter,
    CallNoteRetention::year};

std::optional<CallNoteRetention> callNoteRetentionFromDays(std::int64_t days);
// The day count; none for `never`.
std::optional<std::int64_t> days(CallNoteRetention retention);

// The note file: a front matter of "---", the quoted key, title, created and updated
// dates, "---", then the body unchanged.
namespace CallNoteCodec {

// Values are JSON strings with "\/" for a slash; dates ISO 8601 UTC with whole seconds.
QString encode(const CallNote& note);
// Never fails: a missing, unclosed or damaged front matter falls back to the given key
// and date (and the localised "Call" as title). CR LF pairs read as line feeds.
CallNote decode(QString text, const QString& fallbackKey, const QDateTime& fallbackDate);
// The same, asking for the fallback date only when a date needs it.
CallNote decode(QString text, const QString& fallbackKey, const std::function<QDateTime()>& fallbackDate);

}  // namespace CallNoteCodec

}  // namespace orbly
