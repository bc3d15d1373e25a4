#pragma once

#include "kit/dictation/dictation_refiner.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly::testing {

// A timer source over a manual clock: tasks run only when the test moves time, in due order.
class ManualScheduler {
public:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);

    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) { schedule(seconds, std::move(task)); };
    }

    void schedule(double seconds, std::function<void()> task) {
        ++scheduledCount;
        entries_.push_back({clock->uptime() + seconds, next_++, std::move(task)});
    }

    // Moves time forward, running every task that falls due on the way (at its own time),
    // and the queued main-thread calls after each.
    void advance(double seconds) {
        const double until = clock->uptime() + seconds;
        settle();
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == entries_.end() || due->due > until) {
                break;
            }
            Entry entry = std::move(*due);
            entries_.erase(due);
            clock->setUptime(entry.due);
            entry.task();
            settle();
        }
        clock->setUptime(until);
        settle();
    }

    // Runs the calls queued on the main thread.
    static void settle() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
        }
    }

    std::size_t pendingCount() const { return entries_.size(); }
    int scheduledCount = 0;

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> task;
    };
    std::vector<Entry> entries_;
    std::uint64_t next_ = 0;
};

// A model with scripted answers: by sentence, a cleaned text or a failure after a latency
// on the manual timers. A sentence without a script is answered with itself at once.
class FakeDictationRefiner : public DictationRefiner {
public:
    struct Answer {
        Result result;
        double latency = 0;
    };

    explicit FakeDictationRefiner(ManualScheduler& timers) : timers_(timers) {}

    static Answer says(const QString& text, double latency = 0) { return {Result(text), latency}; }
    static Answer fails(double latency = 0) {
        return {Result(std::unexpected(QStringLiteral("model error"))), latency};
    }

    DictationRefineAvailability availability(const DictationRequest&) override {
        ++availabilityCalls;
        return availabilityAnswer;
    }
    void prewarm() override { ++prewarmCalls; }
    void refine(const QString& text, const QString& instructions, Completion completion) override {
        requests.append(text);
        lastInstructions = instructions;
        const Answer answer = answers.value(text, says(text));
        timers_.schedule(answer.latency, [completion, result = answer.result] { completion(result); });
    }

    DictationRefineAvailability availabilityAnswer = DictationRefineAvailability::available;
    QHash<QString, Answer> answers;
    QStringList requests;
    QString lastInstructions;
    int availabilityCalls = 0;
    int prewarmCalls = 0;

private:
    ManualScheduler& timers_;
};

}  // namespace orbly::testing
