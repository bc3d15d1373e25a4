#pragma once

#include "app/transcripts/transcript_language_model.h"
#include "kit/calls/transcript_turn.h"
#include "kit/transcripts/transcript_document.h"
#include "kit/transcripts/transcript_summary.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

struct BatterySnapshot;

// Turns the final turns of one saved transcript into a grounded summary with the on-device
// language model: refuses when the model cannot be used or the battery is low, cuts the
// transcript into chunks, asks a fresh model session per chunk, merges several chunks'
// notes in one more session, and keeps only what the guard lets through. Holds nothing
// between calls.
class CallTranscriptSummarizer {
public:
    // Why no summary was made; `model` carries the model's own error text.
    struct Failure {
        enum class Kind { unavailable, power, empty, model };
        Kind kind = Kind::unavailable;
        QString detail;

        static Failure of(Kind kind) { return {kind, {}}; }
        bool operator==(const Failure&) const = default;
    };

    // What the power rule reads: on AC, and the battery's level when there is one.
    struct PowerReading {
        bool onACPower = false;
        std::optional<int> batteryLevel;
    };

    struct Environment {
        std::shared_ptr<TranscriptLanguageModel> model;
        // None: no power information (allowed).
        std::function<std::optional<PowerReading>()> readPower;
        // Runs the model work off the main thread; the default is a thread of its own at
        // low priority.
        std::function<void(std::function<void()>)> background;
    };

    using Done = std::function<void(std::expected<TranscriptSummary, Failure>)>;

    static constexpr qsizetype chunkCharacters = 5000;
    static constexpr double chunkSeconds = 600;
    static const QString modelIdentifier;  // "apple.foundationModels"

    // None when the model can be used now, else the reason shown to the user.
    static std::optional<QString> availabilityMessage(const TranscriptLanguageModel& model);
    // The power rule over a reading of the battery.
    static bool isPowerSufficient(const Environment& environment);
    // A battery reading as the power rule takes it; none: no battery.
    static std::optional<PowerReading> powerReading(const std::optional<BatterySnapshot>& snapshot);

    // Checks, chunks and, when all is well, runs the model work in the background; `done`
    // comes on the main thread (at once for a refusal). `now` becomes `generatedAt`.
    static void summarize(const Environment& environment, std::vector<TranscriptTurn> turns, QDateTime now, Done done);

    // The model work over the chunks: one session per chunk, and a merge of several.
    static std::expected<TranscriptModelNotes, QString> runModel(TranscriptLanguageModel& model,
                                                                 const std::vector<TranscriptChunk>& chunks);
    // One chunk's notes as a part of the merge prompt.
    static QString partText(const TranscriptModelNotes& notes);
    // The guarded summary of the model's notes.
    static std::expected<TranscriptSummary, Failure> finish(const TranscriptModelNotes& notes,
                                                           const std::vector<TranscriptTurn>& turns,
                                                           const QDateTime& now);
};

}  // namespace orbly
