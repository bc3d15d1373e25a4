/*
 * Turns the turns of a call into a guarded summary through a language model, in two halves with a
 * thread change between them. summarize() makes its checks on the caller's thread and answers a
 * refusal through done before it returns. What is left is packed into one piece of work:
 * runModel() questions the model chunk by chunk, then a step posted to the main thread lets
 * finish() build and guard the result. What the later steps need travels inside that work, so the
 * caller's environment is not read again.
 */
#include "app/transcripts/call_transcript_summarizer.h"

#include "kit/activities/battery_snapshot.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/uuid.h"
#include "kit/transcripts/call_transcript_failure.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <thread>

namespace orbly {

const QString CallTranscriptSummarizer::modelIdentifier = QStringLiteral("apple.foundationModels");

// Built on first use and then shared by reference, so the chunk answers and the merged answer have
// the same shape. The last value of a field is true for owner and due, the two that the notes may
// lack and that partText() tests before it reads them.
const TranscriptModelSchema& TranscriptModelSchema::summary() {
    static const TranscriptModelSchema schema{
        {
            {QStringLiteral("points"), QStringLiteral("[String]"),
             QStringLiteral("Key points of the call, short sentences, at most 6"), false},
            {QStringLiteral("decisions"), QStringLiteral("[String]"),
             QStringLiteral("Decisions that were clearly made, if any"), false},
            {QStringLiteral("actionItems"), QStringLiteral("[Item]"),
             QStringLiteral("Action items that were clearly agreed, if any"), false},
        },
        {
            {QStringLiteral("text"), QStringLiteral("String"), QStringLiteral("What has to be done"), false},
            {QStringLiteral("owner"), QStringLiteral("String"),
             QStringLiteral("Who does it, only if a name or 'You' was said"), true},
            {QStringLiteral("due"), QStringLiteral("String"), QStringLiteral("When, only as said in the call"), true},
        },
    };
    return schema;
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when one is added. notEligible breaks out to the final text, which also covers a value
// outside the list.
std::optional<QString> CallTranscriptSummarizer::availabilityMessage(const TranscriptLanguageModel& model) {
    using Availability = TranscriptLanguageModel::Availability;
    switch (model.availability()) {
    case Availability::available:
        return std::nullopt;
    case Availability::systemTooOld:
        return callTranscriptText("Summaries need an on-device language model.");
    case Availability::notEnabled:
        return callTranscriptText("Turn on Apple Intelligence to summarise calls.");
    case Availability::notReady:
        return callTranscriptText("Apple's on-device model is still downloading.");
    case Availability::notEligible:
        break;
    }
    return callTranscriptText("This Mac can't run Apple's on-device model.");
}

// No snapshot stays no reading, which isPowerSufficient() then allows. The cast to int drops any
// fraction instead of rounding, so 20.9 would count as 20.
std::optional<CallTranscriptSummarizer::PowerReading> CallTranscriptSummarizer::powerReading(
    const std::optional<BatterySnapshot>& snapshot) {
    if (!snapshot) {
        return std::nullopt;
    }
    return PowerReading{snapshot->isPluggedIn, static_cast<int>(snapshot->percent)};
}

// An unset readPower and one that returns nothing end the same way: the summary may run. The level
// is weighed only when there is a reading, which is taken afresh on each call.
bool CallTranscriptSummarizer::isPowerSufficient(const Environment& environment) {
    const std::optional<PowerReading> reading =
        environment.readPower ? environment.readPower() : std::optional<PowerReading>{};
    if (!reading) {
        return true;
    }
    return TranscriptSummaryPower::allowsSummary(reading->onACPower, reading->batteryLevel);
}

// Writes points, decisions and actions as one line each, with owner and due added only when
// present. "Send the quote" with owner "Ana" and due "Friday" becomes "- Action: Send the quote
// (Ana) · Friday"; without both it ends after the text. Empty notes give an empty string.
QString CallTranscriptSummarizer::partText(const TranscriptModelNotes& notes) {
    QStringList lines;
    for (const QString& point : notes.points) {
        lines << QStringLiteral("- ") + point;
    }
    for (const QString& decision : notes.decisions) {
        lines << QStringLiteral("- Decision: ") + decision;
    }
    for (const auto& item : notes.actionItems) {
        QString line = QStringLiteral("- Action: ") + item.text;
        if (item.owner) {
            line += QStringLiteral(" (") + *item.owner + QLatin1Char(')');
        }
        if (item.due) {
            line += QStringLiteral(" · ") + *item.due;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Needs at least one chunk, which summarize() checks first; with none it would still send a merge
// prompt without parts. One chunk costs one request, three cost four: one each and the merge.
std::expected<TranscriptModelNotes, QString> CallTranscriptSummarizer::runModel(
    TranscriptLanguageModel& model, const std::vector<TranscriptChunk>& chunks) {
    const QString instructions = TranscriptSummaryPlan::instructions();
    const TranscriptModelSchema& schema = TranscriptModelSchema::summary();
    std::vector<TranscriptModelNotes> notes;
    const auto count = static_cast<qsizetype>(chunks.size());
    for (qsizetype index = 0; index < count; ++index) {
        auto response = model.respond(instructions,
                                      TranscriptSummaryPlan::chunkPrompt(chunks[std::size_t(index)].text, index, count),
                                      schema);
        // The first failed chunk ends the run with its error, and the notes gathered so far are
        // dropped, so a summary does not silently cover only part of the call.
        if (!response) {
            return response;
        }
        notes.push_back(std::move(*response));
    }
    // A single chunk's notes are already the whole answer, so the merge request is saved.
    if (notes.size() == 1) {
        return notes.front();
    }
    QStringList parts;
    for (const TranscriptModelNotes& part : notes) {
        parts << partText(part);
    }
    return model.respond(instructions, TranscriptSummaryPlan::mergePrompt(parts), schema);
}

// Copies the notes into a summary, gives each action item a fresh random id, and passes the result
// through the guard together with the turns. If the guard leaves nothing, the outcome is the same
// `empty` failure as for a transcript without chunks.
std::expected<TranscriptSummary, CallTranscriptSummarizer::Failure> CallTranscriptSummarizer::finish(
    const TranscriptModelNotes& notes, const std::vector<TranscriptTurn>& turns, const QDateTime& now) {
    TranscriptSummary raw;
    raw.overview = notes.points;
    raw.decisions = notes.decisions;
    for (const auto& item : notes.actionItems) {
        raw.actionItems.push_back(TranscriptActionItem{Uuid::random(), item.text, item.owner, item.due});
    }
    raw.generatedAt = now;
    raw.model = modelIdentifier;
    TranscriptSummary guarded = TranscriptSummaryGuard::summary(raw, turns);
    if (guarded.isEmpty()) {
        return std::unexpected(Failure::of(Failure::Kind::empty));
    }
    return guarded;
}

void CallTranscriptSummarizer::summarize(const Environment& environment, std::vector<TranscriptTurn> turns,
                                         QDateTime now, Done done) {
    using Kind = Failure::Kind;
    // This copy of the shared pointer goes into the work and keeps the model alive until the work
    // is done, even if the caller drops its environment meanwhile.
    const std::shared_ptr<TranscriptLanguageModel> model = environment.model;
    if (!model || availabilityMessage(*model)) {
        done(std::unexpected(Failure::of(Kind::unavailable)));
        return;
    }
    if (!isPowerSufficient(environment)) {
        done(std::unexpected(Failure::of(Kind::power)));
        return;
    }
    // Has to come before the turns are moved into the work below. The turns are still needed after
    // the model has answered, because finish() hands them to the guard.
    std::vector<TranscriptChunk> chunks = TranscriptSummaryPlan::chunks(turns, chunkCharacters, chunkSeconds);
    if (chunks.empty()) {
        done(std::unexpected(Failure::of(Kind::empty)));
        return;
    }
    if (model->availability() == TranscriptLanguageModel::Availability::systemTooOld) {
        done(std::unexpected(Failure::of(Kind::unavailable)));
        return;
    }
    // The work is handed only the model and the chunks; the rest stays here.
    auto work = [model, chunks = std::move(chunks), turns = std::move(turns), now, done = std::move(done)]() mutable {
        // Only the model and the chunks are used at this point; turns, now and done are just
        // carried along to the posted step.
        auto notes = runModel(*model, chunks);
        // The moves empty the work's own turns and done, so the work may run once only. finish()
        // therefore also runs on the main thread, right before done.
        postToMainThread(QCoreApplication::instance(),
                         [notes = std::move(notes), turns = std::move(turns), now, done = std::move(done)] {
                             if (!notes) {
                                 // The one failure that fills `detail`: the refusals above and an
                                 // empty result leave it blank.
                                 done(std::unexpected(Failure{Kind::model, notes.error()}));
                                 return;
                             }
                             done(finish(*notes, turns, now));
                         });
    };
    // A supplied runner replaces the thread below entirely, including its lowered priority, and
    // decides where and when the work runs.
    if (environment.background) {
        environment.background(std::move(work));
        return;
    }
    // Detached, so nobody waits for it or can cancel it from here; the result comes back only
    // through the posted step.
    std::thread([work = std::move(work)]() mutable {
        // Out of the way of foreground work.
        setpriority(PRIO_PROCESS, 0, 10);
        work();
    }).detach();
}

}  // namespace orbly
