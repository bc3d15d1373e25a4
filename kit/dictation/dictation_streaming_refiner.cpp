/*
 * Sends dictated sentences to a language model as they arrive and later joins the answers into one
 * text. `submit` files a `Task` in `inFlight_` under the sentence's key; its answer goes through
 * `record`, which moves the entry to `results_`, and then to the task's waiters. `finish` walks
 * the pieces in order, takes stored results, waits for running tasks up to one shared deadline,
 * and otherwise keeps the source sentence. The maps and counters have no lock, so answers and
 * timers must reach them on the main thread.
 */
#include "kit/dictation/dictation_streaming_refiner.h"

#include "kit/clipboard/clipboard_text_util.h"

#include <QCoreApplication>

#include <utility>
#include <vector>

namespace orbly {

// One running refinement. Its answer goes to whoever waits for it, also after cancelling.
struct DictationStreamingRefiner::Task {
    using Waiter = std::function<void(const std::optional<QString>&)>;

    // Only `record` reads this: a cancelled task still completes and wakes its waiters, but its
    // result is not stored.
    bool cancelled = false;
    bool done = false;
    std::optional<QString> value;
    std::vector<Waiter> waiters;

    void whenDone(Waiter waiter) {
        if (done) {
            waiter(value);
        } else {
            waiters.push_back(std::move(waiter));
        }
    }

    void complete(std::optional<QString> result) {
        // State is set and the list emptied before the first waiter runs, so a waiter that calls
        // `whenDone` again is answered directly and cannot change the vector being walked.
        done = true;
        value = std::move(result);
        for (const Waiter& waiter : std::exchange(waiters, {})) {
            waiter(value);
        }
    }
};

// The state of one `finish` between its waits.
struct DictationStreamingRefiner::FinishRun {
    QList<DictationSentenceSplitter::Piece> pieces;
    qsizetype index = 0;
    QString output;
    double deadline = 0;
    std::function<void(QString)> completion;

    // Advances `index`, so it must run exactly once per piece; a second call would shift every
    // later answer to the wrong sentence.
    void append(const std::optional<QString>& refined) {
        const auto& piece = pieces[index++];
        output += matchTerminalPeriod(refined, piece.sentence) + piece.separator;
    }
};

namespace {

// Resumes a waiting caller exactly once; the second resumer finds it done.
struct ResumeOnce {
    bool done = false;
    std::function<void(std::optional<QString>)> resume;

    void operator()(std::optional<QString> value) {
        if (done) {
            return;
        }
        done = true;
        // Let go of the caller at once, so the losing side keeps nothing alive.
        std::exchange(resume, {})(std::move(value));
    }
};

}  // namespace

// `Key` is private, which leaves this as the way to build one from outside. Shared ownership is
// required, since `submit` and `finish` rely on `weak_from_this` and `shared_from_this`.
std::shared_ptr<DictationStreamingRefiner> DictationStreamingRefiner::create(
    std::shared_ptr<DictationRefiner> refiner, DictationMode mode, DictationLocale locale, double finishBudget,
    std::shared_ptr<const Clock> clock, MainThreadScheduler scheduler) {
    return std::make_shared<DictationStreamingRefiner>(Key{}, std::move(refiner), mode, std::move(locale),
                                                       finishBudget, std::move(clock), std::move(scheduler));
}

DictationStreamingRefiner::DictationStreamingRefiner(Key, std::shared_ptr<DictationRefiner> refiner,
                                                     DictationMode mode, DictationLocale locale, double finishBudget,
                                                     std::shared_ptr<const Clock> clock, MainThreadScheduler scheduler)
    : refiner_(std::move(refiner)),
      mode_(mode),
      locale_(std::move(locale)),
      finishBudget_(finishBudget),
      instructions_(DictationRefinePrompt::instructions(mode_, locale_)),
      clock_(std::move(clock)),
      scheduler_(std::move(scheduler)) {}

// "Hello there." and " Hello there" both give "Hello there", while "Wait.." keeps both periods.
QString DictationStreamingRefiner::sentenceKey(QStringView sentence) {
    QStringView key = clipboard_text::trimmedHorizontally(sentence);
    if (key.endsWith(u'.') && !key.endsWith(u"..")) {
        key.chop(1);
    }
    return key.toString();
}

QString DictationStreamingRefiner::matchTerminalPeriod(const std::optional<QString>& refined, const QString& source) {
    if (!refined) {
        return source;
    }
    const bool sourcePeriod = clipboard_text::trimmedHorizontally(source).endsWith(u'.');
    const bool refinedPeriod = refined->endsWith(u'.') && !refined->endsWith(u"..");
    if (refinedPeriod && !sourcePeriod) {
        return refined->chopped(1);  // keeps, say, a casual message's missing period
    }
    if (sourcePeriod && !refinedPeriod) {
        if (refined->endsWith(u'?') || refined->endsWith(u'!') || refined->endsWith(u'\u2026')) {
            return *refined;
        }
        return *refined + u'.';
    }
    return *refined;
}

void DictationStreamingRefiner::prewarm() { refiner_->prewarm(); }

void DictationStreamingRefiner::submit(const QString& sentence) {
    const QString key = sentenceKey(sentence);
    if (key.isEmpty() || results_.contains(key) || inFlight_.contains(key)) {
        return;
    }
    // Counted on the key by spaces: "No thanks." has two words and is stored unchanged, without
    // touching the accepted or rejected counts.
    if (key.split(u' ', Qt::SkipEmptyParts).size() < 3) {
        results_.insert(key, sentence);
        return;
    }
    auto task = std::make_shared<Task>();
    // Filed before `refine` is called, so that an answer arriving inside that call already finds
    // its entry. The callback holds a copy of the guard, so `setGuardrail` affects later
    // submissions only.
    inFlight_.insert(key, task);
    refiner_->refine(sentence, instructions_,
                     [weak = weak_from_this(), task, sentence, guard = guardrail_, locale = locale_, key,
                      answered = std::make_shared<bool>(false)](DictationRefiner::Result answer) {
                         if (std::exchange(*answered, true)) {
                             return;  // a refiner that answers twice is heard once
                         }
                         std::optional<QString> result;
                         if (answer) {
                             auto verdict = guard.check(sentence, *answer, locale);
                             if (verdict.kind == DictationRefineGuard::Verdict::Kind::accept) {
                                 result = std::move(verdict.text);
                             }
                         }
                         // Must come before `complete`: a waiter may resume `finish`, which can
                         // end in `cancelAll`, and a task cancelled before it is recorded would
                         // lose its result.
                         if (const auto self = weak.lock()) {
                             self->record(key, sentence, task, result);
                         }
                         task->complete(std::move(result));
                     });
}

void DictationStreamingRefiner::record(const QString& key, const QString& sentence, const std::shared_ptr<Task>& task,
                                       const std::optional<QString>& result) {
    // Only this task's own entry: after a cancel the key may belong to a newer request.
    const auto entry = inFlight_.constFind(key);
    if (entry != inFlight_.cend() && entry.value() == task) {
        inFlight_.erase(entry);
    }
    if (task->cancelled) {
        return;
    }
    // A failed or rejected answer is stored as the sentence itself, so the key counts as known and
    // the model is not asked again.
    results_.insert(key, result.value_or(sentence));
    if (result) {
        ++acceptedCount_;
    } else {
        ++rejectedCount_;
    }
}

void DictationStreamingRefiner::offer(const QString& text, std::optional<bool> complete) {
    auto pieces = DictationSentenceSplitter::split(text);
    // The last piece may still grow while the user speaks, and refining a half sentence would
    // waste a request under a key that soon changes.
    if (!complete.value_or(DictationSentenceSplitter::endsSentence(text)) && !pieces.isEmpty()) {
        pieces.removeLast();
    }
    for (const auto& piece : pieces) {
        submit(piece.sentence);
    }
}

void DictationStreamingRefiner::finish(const QString& text, std::function<void(QString)> completion) {
    postToMainThread(QCoreApplication::instance(), [self = shared_from_this(), text, completion]() mutable {
        self->finishNow(text, std::move(completion));
    });
}

void DictationStreamingRefiner::finishNow(const QString& text, std::function<void(QString)> completion) {
    auto run = std::make_shared<FinishRun>();
    run->pieces = DictationSentenceSplitter::split(text);
    run->completion = std::move(completion);
    for (const auto& piece : run->pieces) {
        submit(piece.sentence);  // at the end nothing is held back
    }
    // One deadline for all sentences: with a budget of 2 seconds, a first wait of 1.5 leaves 0.5
    // for the rest.
    run->deadline = clock_->uptime() + finishBudget_;
    resumeFinish(run);
}

// Runs until a piece needs waiting for, then returns; the callback appends that piece and calls in
// again. Once the deadline has passed, stored results are still used, but tasks in flight are not
// waited for.
void DictationStreamingRefiner::resumeFinish(const std::shared_ptr<FinishRun>& run) {
    while (run->index < run->pieces.size()) {
        const QString key = sentenceKey(run->pieces[run->index].sentence);
        if (const auto found = results_.constFind(key); found != results_.cend()) {
            run->append(found.value());
            continue;
        }
        if (const auto task = inFlight_.value(key)) {
            const double left = run->deadline - clock_->uptime();
            if (left > 0) {
                valueOf(task, left, [self = shared_from_this(), run](std::optional<QString> value) {
                    run->append(value);
                    self->resumeFinish(run);
                });
                return;
            }
        }
        // Reached when time is up, or when the key is in neither map, as with an empty key or
        // after a cancel. The source sentence is kept.
        run->append(std::nullopt);
    }
    cancelAll();
    std::exchange(run->completion, {})(run->output);
}

void DictationStreamingRefiner::valueOf(const std::shared_ptr<Task>& task, double seconds,
                                        std::function<void(std::optional<QString>)> resume) const {
    // Both callbacks share one `ResumeOnce`, so whichever comes first resumes the caller. The
    // timer is not stopped when the answer wins; it fires later and does nothing.
    auto once = std::make_shared<ResumeOnce>(ResumeOnce{false, std::move(resume)});
    task->whenDone([once](const std::optional<QString>& value) { (*once)(value); });
    scheduler_(seconds, [once] { (*once)(std::nullopt); });
}

void DictationStreamingRefiner::cancelAll() {
    for (const auto& task : std::as_const(inFlight_)) {
        task->cancelled = true;
    }
    // Emptying the map lets the same sentence be submitted again as a new task, while old answers
    // are held off by the `cancelled` flag.
    inFlight_.clear();
}

}  // namespace orbly
