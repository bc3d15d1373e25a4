#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace orbly {

class ManualClock;

// The main-thread timers of the mail-code centre: one-shot and repeating calls it arms and
// cancels by id. The app's run on QTimer; tests move a manual clock through a fake.
class MailCodeTimers {
public:
    using Id = std::uint64_t;

    virtual ~MailCodeTimers() = default;
    // Runs `call` after `seconds` (and every `seconds` when repeating). `precise` for
    // deadlines; otherwise the timer may run a little late.
    virtual Id schedule(double seconds, bool repeating, bool precise, std::function<void()> call) = 0;
    // Cancelling an id that already ran or is unknown does nothing.
    virtual void cancel(Id id) = 0;
};

class QtMailCodeTimers final : public MailCodeTimers {
public:
    QtMailCodeTimers();
    ~QtMailCodeTimers() override;

    Id schedule(double seconds, bool repeating, bool precise, std::function<void()> call) override;
    void cancel(Id id) override;

private:
    std::map<Id, std::unique_ptr<QTimer>> timers_;
    Id next_ = 1;
};

// For tests: calls run only while `advance` moves the clock (wall and uptime together).
class FakeMailCodeTimers final : public MailCodeTimers {
public:
    struct Entry {
        Id id = 0;
        double due = 0;  // on the clock's uptime
        double interval = 0;
        bool repeating = false;
        bool precise = false;
        std::function<void()> call;
    };

    explicit FakeMailCodeTimers(ManualClock& clock) : clock_(clock) {}

    Id schedule(double seconds, bool repeating, bool precise, std::function<void()> call) override;
    void cancel(Id id) override;

    // Moves the clock forward by `seconds`, running every call whose time comes, in order.
    void advance(double seconds);
    const std::vector<Entry>& pending() const { return entries_; }
    const Entry* find(Id id) const;

private:
    ManualClock& clock_;
    std::vector<Entry> entries_;
    Id next_ = 1;
};

}  // namespace orbly
