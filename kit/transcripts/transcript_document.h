#pragma once

#include "kit/calls/call_context.h"
#include "kit/calls/transcript_turn.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/foundation/json.h"
#include "kit/foundation/uuid.h"
#include "kit/timers/calendar.h"
#include "kit/transcripts/call_transcript_consent.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orbly {

// The consent a transcript was made under.
struct TranscriptConsentRecord {
    QDateTime acknowledgedAt;      // when the user confirmed the start
    bool noticeCopied = false;     // the participant notice was copied first
    bool systemWideAudio = false;  // all system audio but ours, not the call's processes

    bool operator==(const TranscriptConsentRecord&) const = default;
};

// One action item of a summary, as the summariser wrote it.
struct TranscriptActionItem {
    Uuid id;
    QString text;
    std::optional<QString> owner;
    std::optional<QString> due;  // free text

    bool operator==(const TranscriptActionItem&) const = default;
};

struct TranscriptSummary {
    QStringList overview;
    QStringList decisions;
    std::vector<TranscriptActionItem> actionItems;
    QDateTime generatedAt;
    QString model;  // the model that wrote it

    // No overview, decisions or action items; the date and model do not count.
    bool isEmpty() const { return overview.isEmpty() && decisions.isEmpty() && actionItems.empty(); }

    bool operator==(const TranscriptSummary&) const = default;
};

// One saved transcript: the file "transcript.json" of its folder. A plain value; only the
// written form drops partial turns and fractions of seconds.
struct TranscriptDocument {
    static const QString currentSchema;  // "app.corvana.orbly.callTranscript"
    static constexpr std::int64_t currentVersion = 1;

    // Why `decode` refused a file before reading it whole.
    struct DecodingProblem {
        enum class Kind { unsupportedVersion, notATranscript };
        Kind kind = Kind::notATranscript;
        std::int64_t version = 0;  // unsupportedVersion: the file's version

        static DecodingProblem unsupportedVersion(std::int64_t version) { return {Kind::unsupportedVersion, version}; }
        static DecodingProblem notATranscript() { return {Kind::notATranscript, 0}; }

        bool operator==(const DecodingProblem&) const = default;
    };

    // Why a document could not be written or read: the header's problem, the JSON text's
    // fault, or a member's (its key with the path to it, "consent.acknowledgedAt",
    // "turns[2].speaker").
    struct CodingError {
        std::variant<DecodingProblem, JsonError, CallCodingError> value;

        std::string description() const;
        bool operator==(const CodingError&) const = default;
    };

    QString schema = currentSchema;
    std::int64_t version = currentVersion;
    QString id;  // the session id, a UUID text
    QString callID;
    QString noteKey;
    QString title;
    CallDetectionSource source = CallDetectionSource::manual;
    std::optional<QString> appBundleID;
    std::optional<QString> appName;
    std::optional<QString> webHost;
    std::optional<QString> calendarEventID;
    QString locale;  // the recognition language's identifier, "en-US"
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;  // absent while transcribing and for one never closed
    TranscriptConsentRecord consent;
    bool audioStored = false;  // no audio is ever kept
    // In memory partial turns too; written, the final ones only.
    std::vector<TranscriptTurn> turns;
    std::optional<TranscriptSummary> summary;

    // A new transcript of the session: the call's fields, its note key in `calendar`, the
    // locale's identifier, the session's start and consent; no turns, end or summary.
    TranscriptDocument(const CallTranscriptSession& session, const DictationLocale& locale, const Calendar& calendar);
    // The current schema and version, audio not stored.
    TranscriptDocument(QString id, QString callID, QString noteKey, QString title, CallDetectionSource source,
                       std::optional<QString> appBundleID, std::optional<QString> appName,
                       std::optional<QString> webHost, std::optional<QString> calendarEventID, QString locale,
                       QDateTime startedAt, std::optional<QDateTime> endedAt, TranscriptConsentRecord consent,
                       std::vector<TranscriptTurn> turns, std::optional<TranscriptSummary> summary);

    // The final turns (the starred ones among them), in stored order.
    std::vector<TranscriptTurn> finalTurns() const;
    std::vector<TranscriptTurn> starredTurns() const;
    // `endedAt`, else the start plus the largest end of all turns, partial ones included
    // (non-finite ends skipped), else the start.
    QDateTime effectiveEnd() const;
    bool isUnfinished() const { return !endedAt.has_value(); }

    // The bytes of "transcript.json": final turns only, dates floored to whole seconds,
    // `audioStored` false, pretty, keys sorted, "/" plain, absent optionals left out.
    // Fails on a non-finite number or a date no ISO 8601 text can hold.
    std::expected<std::string, CodingError> encoded() const;
    // Reads the header (schema and version) first: another schema or no version is
    // notATranscript, a version above 1 unsupportedVersion; then the whole document, as
    // found (partial turns, any version up to 1 and `audioStored` kept). Dates must be
    // "YYYY-MM-DDTHH:MM:SSZ"; nulls read as absent; unknown keys are ignored.
    static std::expected<TranscriptDocument, CodingError> decode(std::string_view bytes);
    // Pretty, slashes plain: the writer's options for the file. Reading has no options.
    static JsonWriteOptions makeEncoder();

    bool operator==(const TranscriptDocument&) const = default;
};

// One row of the saved-transcripts list, rebuilt from the documents.
struct TranscriptIndexEntry {
    QString id;
    QString title;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::int64_t turnCount = 0;  // final turns
    bool hasSummary = false;     // a summary that is not empty
    QDateTime retentionDate;     // the document's effective end
    // The folder's file could not be read: listed by its file's date (start and retention),
    // with no title, so the user sees it and can delete it.
    bool unreadable = false;

    TranscriptIndexEntry(QString id, QString title, QDateTime startedAt, std::optional<QDateTime> endedAt,
                         std::int64_t turnCount, bool hasSummary, QDateTime retentionDate);
    explicit TranscriptIndexEntry(const TranscriptDocument& document);
    static TranscriptIndexEntry unreadableAt(QString id, QDateTime fileDate);

    bool operator==(const TranscriptIndexEntry&) const = default;
};

}  // namespace orbly
