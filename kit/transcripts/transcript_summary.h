#pragma once

#include "kit/calls/transcript_turn.h"
#include "kit/transcripts/transcript_document.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orbly {

// One piece of a transcript small enough for the on-device model. Times are seconds of
// the session.
struct TranscriptChunk {
    double start = 0;  // of the first turn in it
    double end = 0;    // of the last turn in it
    QString text;      // its lines joined with line feeds

    bool operator==(const TranscriptChunk&) const = default;
};

// How a transcript is cut for the model, and what the model is told. Lengths count
// characters (grapheme clusters).
namespace TranscriptSummaryPlan {

inline constexpr qsizetype maxCharacters = 5000;
inline constexpr double maxSeconds = 600;

// The final turns as "You: …", "Call: …" or "Call (<label>): …" lines, a long text split
// into several; a chunk closes before a line that would make it longer than `maxChars` or
// whose turn ends more than `maxSecs` after the chunk's start.
std::vector<TranscriptChunk> chunks(const std::vector<TranscriptTurn>& turns, qsizetype maxChars, double maxSecs);
// The text whole when it fits; otherwise its words (split at U+0020) packed greedily into
// pieces of at most `limit` characters, a longer word cut. A limit below 1 counts as 1.
QStringList splitText(const QString& text, qsizetype limit);

// The model session's instructions.
QString instructions();
// "Part <index + 1> of <count> of a call transcript. …", two line feeds, the chunk.
QString chunkPrompt(const QString& chunkText, qsizetype index, qsizetype count);
// The merge request, two line feeds, then "Part <n>:\n<note>" for each note, two line
// feeds apart.
QString mergePrompt(const QStringList& notes);

}  // namespace TranscriptSummaryPlan

namespace TranscriptSummaryPower {

// On AC power, with no battery level known, or above 30 %.
bool allowsSummary(bool onACPower, std::optional<int> batteryLevel);

}  // namespace TranscriptSummaryPower

// Keeps of a model's summary only what the transcript bears out. Kept items keep their
// texts exactly.
namespace TranscriptSummaryGuard {

inline constexpr qsizetype maxOverview = 6;
inline constexpr qsizetype maxDecisions = 8;
inline constexpr qsizetype maxActionItems = 12;
inline constexpr qsizetype maxItemCharacters = 280;
// Owners that always stand, compared lower-cased: "you", "me", "i".
const QSet<QString>& selfOwners();

// The candidate with its overview, decisions and action items checked against the final
// turns; its date and model unchanged.
TranscriptSummary summary(const TranscriptSummary& candidate, const std::vector<TranscriptTurn>& turns);
// Trimmed, not empty and at most 280 characters; every ASCII number in it said in the
// transcript; and at least 40 % of its content words (tokens longer than three characters,
// or one kana, CJK or Hangul character) among the transcript's tokens.
bool isGrounded(const QString& text, const QSet<QString>& numbers, const QSet<QString>& tokens);
// No owner, a blank one, "you", "me" or "i", or one whose every token the transcript has.
bool isOwnerGrounded(const std::optional<QString>& owner, const QSet<QString>& tokens);
// The maximal runs of ASCII digits.
QSet<QString> digitRuns(const QString& text);
bool isSubset(const QSet<QString>& a, const QSet<QString>& b);
// The first of each group of items equal once lower-cased and trimmed of spaces and tabs;
// kept items unchanged.
QStringList unique(const QStringList& items);

}  // namespace TranscriptSummaryGuard

}  // namespace orbly
