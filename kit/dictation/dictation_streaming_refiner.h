#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_refine_guard.h"
#include "kit/dictation/dictation_refiner.h"
#include "kit/dictation/dictation_sentence_splitter.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

// Polishes dictated sentences with a language model while the user still speaks: every new
// sentence goes to the model at once, each answer passes the guard, and `finish` rebuilds
// the text from the accepted answers, waiting a bounded time for those still on the way.
// A sentence without an accepted answer keeps its own text. Lives on the main thread, held
// by shared pointer; running refinements hold it weakly and never keep it alive.
class DictationStreamingRefiner : public std::enable_shared_from_this<DictationStreamingRefiner> {
    struct Task;
    struct FinishRun;
    struct Key {};

public:
    // Guard 0.1, 0.15, 1.6; the instructions are made once, from mode and locale. The clock's
    // uptime fixes the finish deadline and the scheduler runs its timer.
    static std::shared_ptr<DictationStreamingRefiner> create(
        std::shared_ptr<DictationRefiner> refiner, DictationMode mode, DictationLocale locale, double finishBudget,
        std::shared_ptr<const Clock> clock = SystemClock::shared(),
        MainThreadScheduler scheduler = mainThreadTimerScheduler());

    DictationStreamingRefiner(Key, std::shared_ptr<DictationRefiner> refiner, DictationMode mode,
                              DictationLocale locale, double finishBudget, std::shared_ptr<const Clock> clock,
                              MainThreadScheduler scheduler);

    // The sentence trimmed of spaces and tabs, less one final "." (not of ".."): a sentence
    // with and without its period shares one key.
    static QString sentenceKey(QStringView sentence);
    // The refined text's final period made to agree with the source's; the source itself
    // without a refined text.
    static QString matchTerminalPeriod(const std::optional<QString>& refined, const QString& source);

    void prewarm();
    // Starts refining the sentence unless its key is empty or already known. Sentences of
    // fewer than three words are kept as they are, without asking the model.
    void submit(const QString& sentence);
    // Submits the text's sentences, the last one only when the text is complete (by
    // default: when it ends a sentence).
    void offer(const QString& text, std::optional<bool> complete = std::nullopt);
    // The text with every sentence replaced by its accepted refinement where one arrives
    // within the finish budget (shared by all sentences); then all work is cancelled.
    // `completion` runs on the main thread, never before this call returns.
    void finish(const QString& text, std::function<void(QString)> completion);
    // Cancelled refinements record nothing when they answer; results stay.
    void cancelAll();

    DictationMode mode() const { return mode_; }
    const DictationLocale& locale() const { return locale_; }
    const QString& instructions() const { return instructions_; }
    const DictationRefineGuard& guardrail() const { return guardrail_; }
    void setGuardrail(const DictationRefineGuard& guardrail) { guardrail_ = guardrail; }
    double finishBudget() const { return finishBudget_; }
    void setFinishBudget(double seconds) { finishBudget_ = seconds; }

    // Per sentence key: the text to use.
    const QHash<QString, QString>& results() const { return results_; }
    bool isInFlight(const QString& key) const { return inFlight_.contains(key); }
    qsizetype inFlightCount() const { return inFlight_.size(); }
    int acceptedCount() const { return acceptedCount_; }
    int rejectedCount() const { return rejectedCount_; }

private:
    void record(const QString& key, const QString& sentence, const std::shared_ptr<Task>& task,
                const std::optional<QString>& result);
    void finishNow(const QString& text, std::function<void(QString)> completion);
    void resumeFinish(const std::shared_ptr<FinishRun>& run);
    // The task's answer, or nothing when `seconds` pass first; the loser is not cancelled.
    void valueOf(const std::shared_ptr<Task>& task, double seconds,
                 std::function<void(std::optional<QString>)> resume) const;

    std::shared_ptr<DictationRefiner> refiner_;
    DictationMode mode_;
    DictationLocale locale_;
    DictationRefineGuard guardrail_;
    double finishBudget_;
    QHash<QString, QString> results_;
    QHash<QString, std::shared_ptr<Task>> inFlight_;
    QString instructions_;
    int acceptedCount_ = 0;
    int rejectedCount_ = 0;
    std::shared_ptr<const Clock> clock_;
    MainThreadScheduler scheduler_;
};

}  // namespace orbly
