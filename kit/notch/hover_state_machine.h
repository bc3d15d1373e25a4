#pragma once

#include "kit/notch/hover_event.h"
#include "kit/notch/hover_timing.h"
#include "kit/notch/notch_presentation.h"

#include <optional>

namespace orbly {

// Decides what the notch shows from pointer, drag, click, alert and timer events. A plain
// value: the owner feeds one event at a time with the current uptime, reads the
// presentation back, and delivers `tick` at nextDeadline. It never reads a clock.
class HoverStateMachine {
public:
    // The panel's phase; `at` is the absolute uptime at which a pending phase completes
    // (0 for idle and expanded).
    struct Phase {
        enum class Kind { idle, pendingExpand, expanded, pendingCollapse };
        Kind kind = Kind::idle;
        double at = 0;

        static Phase idle() { return {Kind::idle, 0}; }
        static Phase pendingExpand(double at) { return {Kind::pendingExpand, at}; }
        static Phase expanded() { return {Kind::expanded, 0}; }
        static Phase pendingCollapse(double at) { return {Kind::pendingCollapse, at}; }

        bool operator==(const Phase&) const = default;
    };

    explicit HoverStateMachine(HoverTiming timing);

    // Applies one event at uptime `now`, then the passage of time up to `now`.
    NotchPresentation handle(HoverEvent event, double now);

    NotchPresentation presentation() const;
    // The panel shows while expanded and while a collapse is pending.
    bool isOpen() const;
    // The earliest pending deadline, already due ones included.
    std::optional<double> nextDeadline() const;

    const HoverTiming& timing() const { return timing_; }
    // Replacing the timing changes only deadlines scheduled afterwards.
    void setTiming(HoverTiming timing) { timing_ = timing; }

    const Phase& phase() const { return phase_; }
    bool pointerInside() const { return pointerInside_; }
    bool dragInside() const { return dragInside_; }
    bool pinned() const { return pinned_; }
    std::optional<double> liveActivityUntil() const { return liveActivityUntil_; }
    std::optional<double> alertUntil() const { return alertUntil_; }
    bool summoned() const { return summoned_; }
    bool pointerOnEar() const { return pointerOnEar_; }
    bool earPeekShown() const { return earPeekShown_; }
    std::optional<double> earPeekAt() const { return earPeekAt_; }
    std::optional<double> earPeekCollapseAt() const { return earPeekCollapseAt_; }

    bool operator==(const HoverStateMachine&) const = default;

private:
    bool hasHold() const;
    void enter(double delay, double now);
    void settle(double now);
    void advance(double now);
    void scheduleEarPeekHide(double now);

    HoverTiming timing_;
    Phase phase_;
    bool pointerInside_ = false;
    bool dragInside_ = false;
    bool pinned_ = false;
    std::optional<double> liveActivityUntil_;
    std::optional<double> alertUntil_;
    bool summoned_ = false;
    bool pointerOnEar_ = false;
    bool earPeekShown_ = false;
    std::optional<double> earPeekAt_;
    std::optional<double> earPeekCollapseAt_;
};

}  // namespace orbly
