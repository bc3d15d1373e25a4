/*
 * Runs a cycle of work sessions with short breaks between them and a long break at the end, after
 * which it goes idle. Callers pass the current time and must call advance to move past phases that
 * have ended; skip moves on early. Both record the ended phase in lastEnded, which extendEnded
 * uses to bring it back. Finished work is counted for one day, identified by dayStart, and that
 * count survives stopping and going idle.
 */
#include "kit/timers/pomodoro_cycle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace {

// Addition overflows only when both operands have the same sign, so the sign of b tells which
// limit was passed.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Subtracting a negative b can only overflow upward, hence the reversed test.
std::int64_t saturatingSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

// A cycle of at most 8 sessions ends after 16 phases; no valid cycle needs more in one
// call, so a cycle that somehow does cannot keep the caller busy.
constexpr int kMaxTransitionsPerAdvance = 2 * PomodoroSettings::sessionsRange.max + 1;

}  // namespace

double PomodoroCycle::remaining(double now) const {
    const auto end = endsAt();
    if (!end) {
        return 0;
    }
    const double left = *end - now;
    return left > 0 ? left : 0;  // NaN gives 0
}

double PomodoroCycle::progress(double now) const {
    if (!isRunning() || !(phaseDuration > 0)) {
        return 0;
    }
    const double value = 1 - remaining(now) / phaseDuration;
    if (!(value > 0)) {
        return 0;
    }
    return value < 1 ? value : 1;
}

std::int64_t PomodoroCycle::completedToday(const Calendar& calendar, double now) const {
    const auto today = calendar.startOfDay(now);
    // A count from another day reads as 0 here without being cleared; advance resets it when the
    // next work phase ends.
    return today && *today == dayStart ? completedOnDay : 0;
}

std::vector<bool> PomodoroCycle::sessionMarks(const Calendar& calendar, double now, std::int64_t limit) const {
    const std::int64_t today = completedToday(calendar, now);
    std::int64_t left = 0;
    if (isRunning()) {
        // A work session under way is not done yet: in session 2 of 4, 3 are left during work and
        // 2 during the break after it.
        const std::int64_t done = phase == FocusPhase::work ? saturatingSubtract(session, 1) : session;
        left = saturatingSubtract(settings.sessionsPerCycle, done);
    }
    // With 5 done today, 3 left and a cycle of 4, there are 8 marks, 5 of them filled. The limit
    // caps the row, and a negative limit gives none.
    const std::int64_t count =
        std::min(std::max<std::int64_t>(limit, 0), std::max(settings.sessionsPerCycle, saturatingAdd(today, left)));
    const std::int64_t filled = std::min(count, today);
    std::vector<bool> marks(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), false);
    for (std::int64_t i = 0; i < filled; ++i) {
        marks[static_cast<std::size_t>(i)] = true;
    }
    return marks;
}

// The start is a parameter so that advance can chain phases from planned ends while skip and start
// use the current time.
void PomodoroCycle::begin(FocusPhase nextPhase, std::int64_t nextSession, double at) {
    phase = nextPhase;
    session = nextSession;
    phaseDuration = settings.duration(nextPhase);
    status = Status::running(at + phaseDuration);
}

void PomodoroCycle::becomeIdle() {
    status = Status::idle();
    phase = FocusPhase::work;
    session = 1;
    phaseDuration = 0;
}

void PomodoroCycle::start(double now) {
    if (isRunning()) {
        return;
    }
    lastEnded.reset();
    begin(FocusPhase::work, 1, now);
}

void PomodoroCycle::stop() {
    becomeIdle();
    lastEnded.reset();
}

std::optional<PomodoroCycle::Transition> PomodoroCycle::skip(double now) {
    if (!isRunning()) {
        return std::nullopt;
    }
    Transition transition{phase, session, now, std::nullopt};
    // A skipped work phase is not counted, so no day is stored and extendEnded has nothing to take
    // back.
    lastEnded = Ended{phase, session, std::nullopt};
    switch (phase) {
    case FocusPhase::work:
        transition.next = session < settings.sessionsPerCycle ? FocusPhase::shortBreak : FocusPhase::longBreak;
        begin(*transition.next, session, now);
        break;
    case FocusPhase::shortBreak:
        transition.next = FocusPhase::work;
        begin(FocusPhase::work, saturatingAdd(session, 1), now);
        break;
    case FocusPhase::longBreak:
        // next stays empty, which tells the caller that the cycle is over.
        becomeIdle();
        break;
    }
    return transition;
}

std::vector<PomodoroCycle::Transition> PomodoroCycle::advance(const Calendar& calendar, double now) {
    std::vector<Transition> transitions;
    // Catches up on several phases in one call. With 25-minute work and 5-minute breaks, a call 6
    // minutes after work ended returns two transitions and leaves the next work phase 1 minute in.
    // Phases beyond the cap wait for the next call.
    while (isRunning() && now >= *endsAt() &&
           static_cast<int>(transitions.size()) < kMaxTransitionsPerAdvance) {
        const double end = *endsAt();
        Transition transition{phase, session, end, std::nullopt};
        switch (phase) {
        case FocusPhase::work: {
            // The day is that of the planned end, not of the call: work ending at 23:58 but
            // noticed at 00:05 counts for the earlier day.
            const double day = calendar.startOfDay(end).value_or(end);
            if (day != dayStart) {
                dayStart = day;
                completedOnDay = 0;
            }
            completedOnDay = saturatingAdd(completedOnDay, 1);
            lastEnded = Ended{FocusPhase::work, session, day};
            // In a cycle of 4, sessions 1 to 3 lead to a short break and session 4 to the long
            // one.
            transition.next = session < settings.sessionsPerCycle ? FocusPhase::shortBreak : FocusPhase::longBreak;
            begin(*transition.next, session, end);
            break;
        }
        case FocusPhase::shortBreak:
            lastEnded = Ended{FocusPhase::shortBreak, session, std::nullopt};
            transition.next = FocusPhase::work;
            begin(FocusPhase::work, saturatingAdd(session, 1), end);
            break;
        case FocusPhase::longBreak:
            lastEnded = Ended{FocusPhase::longBreak, session, std::nullopt};
            becomeIdle();
            break;
        }
        transitions.push_back(transition);
    }
    return transitions;
}

void PomodoroCycle::extendEnded(double seconds, double now) {
    if (!lastEnded || !(seconds > 0)) {
        return;
    }
    const Ended ended = *lastEnded;
    // The extended work will be counted again when it ends, so its first count is taken back, but
    // only while the counter still belongs to the same day.
    if (ended.countedOnDay && *ended.countedOnDay == dayStart && completedOnDay > 0) {
        completedOnDay -= 1;
    }
    lastEnded.reset();
    // Replaces whatever phase has begun since. The extra time becomes the phase's whole duration,
    // so progress starts again from 0.
    phase = ended.phase;
    session = ended.session;
    phaseDuration = seconds;
    status = Status::running(now + seconds);
}

void PomodoroCycle::restartPhase(double now) {
    if (!isRunning()) {
        return;
    }
    // Reads the settings afresh, so changed lengths apply and an extended phase returns to its
    // configured length.
    phaseDuration = settings.duration(phase);
    status = Status::running(now + phaseDuration);
}

void PomodoroCycle::shift(double delta) {
    if (!std::isfinite(delta) || !isRunning()) {
        return;
    }
    // Moves the end but not phaseDuration, so the time left changes by delta and progress follows
    // within its limits.
    status = Status::running(*endsAt() + delta);
}

}  // namespace orbly
