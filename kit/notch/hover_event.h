#pragma once

namespace orbly {

// One input to the hover state machine. Three kinds carry a number of seconds
// (`pointerEnteredIntent` a delay, `liveActivity` and `alert` a duration); the others
// carry nothing and keep `seconds` at 0.
struct HoverEvent {
    enum class Kind {
        pointerEnteredIntent,
        liveActivity,
        alert,
        pointerEntered,
        click,
        summon,
        dismiss,
        pointerExited,
        earEntered,
        dragEntered,
        dragExited,
        dismissAlert,
        pin,
        unpin,
        reset,
        tick,
    };

    Kind kind = Kind::tick;
    double seconds = 0;

    static HoverEvent pointerEnteredIntent(double delay) { return {Kind::pointerEnteredIntent, delay}; }
    static HoverEvent liveActivity(double duration) { return {Kind::liveActivity, duration}; }
    static HoverEvent alert(double duration) { return {Kind::alert, duration}; }
    static HoverEvent pointerEntered() { return {Kind::pointerEntered}; }
    static HoverEvent click() { return {Kind::click}; }
    static HoverEvent summon() { return {Kind::summon}; }
    static HoverEvent dismiss() { return {Kind::dismiss}; }
    static HoverEvent pointerExited() { return {Kind::pointerExited}; }
    static HoverEvent earEntered() { return {Kind::earEntered}; }
    static HoverEvent dragEntered() { return {Kind::dragEntered}; }
    static HoverEvent dragExited() { return {Kind::dragExited}; }
    static HoverEvent dismissAlert() { return {Kind::dismissAlert}; }
    static HoverEvent pin() { return {Kind::pin}; }
    static HoverEvent unpin() { return {Kind::unpin}; }
    static HoverEvent reset() { return {Kind::reset}; }
    static HoverEvent tick() { return {Kind::tick}; }

    bool operator==(const HoverEvent&) const = default;
};

}  // namespace orbly
