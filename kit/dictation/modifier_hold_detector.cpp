/*
 * Follows one trigger key through successive flag values and reports when it goes down alone, when
 * it comes up and when something spoils the hold. isDown says the key is held, and aborted that
 * this hold is already spoilt. An aborted hold stays down until the key is lifted, so it cannot
 * start again halfway.
 */
#include "kit/dictation/modifier_hold_detector.h"

namespace orbly {

namespace {

using Flag = ModifierHoldDetector::Flag;

std::uint64_t triggerBit(DictationTriggerKey key) {
    switch (key) {
    case DictationTriggerKey::fn:
        return Flag::function;
    case DictationTriggerKey::rightOption:
        return Flag::rightOptionDevice;
    case DictationTriggerKey::shortcut:
        break;
    }
    // No bit to watch: handle and checkRelease both deal with the shortcut setting before they
    // test this value.
    return 0;
}

// The modifiers that turn a hold into a shortcut; the right Option key sets the Option
// bit itself, so that one does not count for it.
std::uint64_t otherModifiers(DictationTriggerKey key) {
    switch (key) {
    case DictationTriggerKey::fn:
        return Flag::shift | Flag::control | Flag::option | Flag::command;
    case DictationTriggerKey::rightOption:
        return Flag::shift | Flag::control | Flag::command | Flag::function;
    case DictationTriggerKey::shortcut:
        break;
    }
    return 0;
}

}  // namespace

std::optional<ModifierHoldDetector::Event> ModifierHoldDetector::release() {
    isDown = false;
    // The abort was already reported, so the end of such a hold is silent.
    if (aborted) {
        aborted = false;
        return std::nullopt;
    }
    return Event::released;
}

std::optional<ModifierHoldDetector::Event> ModifierHoldDetector::abortOnce() {
    if (aborted) {
        return std::nullopt;
    }
    aborted = true;
    return Event::abort;
}

std::optional<ModifierHoldDetector::Event> ModifierHoldDetector::handle(std::uint64_t flags) {
    // A hold can still be open when key is switched to shortcut during it; the next change closes
    // it.
    if (key == DictationTriggerKey::shortcut) {
        return isDown ? release() : std::nullopt;
    }
    const std::uint64_t trigger = triggerBit(key);
    // The general Option bit is set for either side, so only the device bit tells that left Option
    // joined. It blocks a new hold and aborts a running one, unless the right key is already up,
    // which counts as the release.
    if (key == DictationTriggerKey::rightOption && (flags & Flag::leftOptionDevice) != 0) {
        if (!isDown) {
            return std::nullopt;
        }
        return (flags & Flag::rightOptionDevice) == 0 ? release() : abortOnce();
    }
    const bool triggerSet = (flags & trigger) != 0;
    const bool othersSet = (flags & otherModifiers(key)) != 0;
    if (!isDown) {
        if (triggerSet && !othersSet) {
            isDown = true;
            aborted = false;
            return Event::pressed;
        }
        return std::nullopt;
    }
    if (!triggerSet) {
        return release();
    }
    // With right Option, flags 0x80040 give pressed, 0xa0040 (Shift added) gives abort, 0x80040
    // again gives nothing, and 0 ends the hold silently.
    return othersSet ? abortOnce() : std::nullopt;
}

std::optional<ModifierHoldDetector::Event> ModifierHoldDetector::abortHold() {
    if (isDown && !aborted) {
        aborted = true;
        return Event::abort;
    }
    return std::nullopt;
}

std::optional<ModifierHoldDetector::Event> ModifierHoldDetector::checkRelease(std::uint64_t flags) {
    if (!isDown) {
        return std::nullopt;
    }
    if (key != DictationTriggerKey::shortcut && (flags & triggerBit(key)) != 0) {
        return std::nullopt;
    }
    return release();
}

void ModifierHoldDetector::reset() {
    isDown = false;
    aborted = false;
}

}  // namespace orbly
