/*
 * Joins the shared key tap to a ModifierHoldDetector: start() takes a lease on the tap and
 * connects its signals, flag changes and key presses go through the detector, and report() passes
 * on the events that come out. key_ is set only after a start has fully succeeded, so isRunning()
 * stays false after a failed one. stop() undoes all of it and may be called at any time.
 */
#include "app/shell/modifier_key_tap.h"

#include "kit/foundation/log_categories.h"

#include <QPointer>

namespace orbly {

namespace {

using platform::ModifierFlags;
using Flag = ModifierHoldDetector::Flag;

}  // namespace

ModifierKeyTap::ModifierKeyTap(platform::KeyEventTap* tap, QObject* parent) : QObject(parent), lease_(tap) {}

ModifierKeyTap::~ModifierKeyTap() {
    stop();
}

std::uint64_t ModifierKeyTap::detectorFlags(ModifierFlags flags) {
    std::uint64_t bits = 0;
    const std::pair<ModifierFlags, std::uint64_t> table[] = {
        {ModifierFlags::shift, Flag::shift},
        {ModifierFlags::control, Flag::control},
        {ModifierFlags::option, Flag::option},
        {ModifierFlags::command, Flag::command},
        {ModifierFlags::function, Flag::function},
        {ModifierFlags::leftOption, Flag::leftOptionDevice},
        {ModifierFlags::rightOption, Flag::rightOptionDevice},
    };
    // Bits add up: flags containing both option and rightOption give Flag::option |
    // Flag::rightOptionDevice.
    for (const auto& [flag, bit] : table) {
        if (flags.contains(flag)) {
            bits |= bit;
        }
    }
    return bits;
}

bool ModifierKeyTap::fnKeyHasSystemAction() {
    return false;
}

bool ModifierKeyTap::start(DictationTriggerKey key) {
    if (key == DictationTriggerKey::shortcut) {
        stop();
        return true;
    }
    // Asking again for the key already watched leaves the detector alone, so a hold in progress is
    // not cut short.
    if (key_ == key && lease_.held()) {
        return true;
    }
    // Drops the old connections before a change of key, or each tap signal would be handled twice.
    // A start that fails below therefore leaves nothing watched, not the earlier key.
    stop();
    platform::KeyEventTap* tap = lease_.tap();
    if (!tap) {
        qCWarning(lcDictation).noquote() << "Orbly: dictation key tap unavailable (no keyboard to watch)";
        return false;
    }
    if (key == DictationTriggerKey::fn) {
        if (const auto reason = tap->functionKeyUnavailable()) {
            qCWarning(lcDictation).noquote() << "Orbly: dictation key tap unavailable (" + reason->description() + ")";
            return false;
        }
    }
    if (auto started = lease_.acquire(); !started) {
        qCWarning(lcDictation).noquote()
            << "Orbly: dictation key tap unavailable (" + started.error().description() + ")";
        return false;
    }
    connections_.push_back(connect(tap, &platform::KeyEventTap::flagsChanged, this,
                                   [this](ModifierFlags flags, double) { report(detector_.handle(detectorFlags(flags))); }));
    connections_.push_back(connect(tap, &platform::KeyEventTap::keyDown, this, [this](ModifierFlags, double) {
        // A key typed while the modifier is held makes the hold an ordinary shortcut.
        report(detector_.abortHold());
    }));
    key_ = key;
    detector_.key = key;
    detector_.isDown = false;
    return true;
}

void ModifierKeyTap::stop() {
    // Giving back the lease does not silence the tap while another holder keeps it running, so the
    // connections are cut one by one.
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    lease_.release();
    key_.reset();
    // Forgets a hold in progress without reporting a release or abort for it.
    detector_.isDown = false;
}

void ModifierKeyTap::report(std::optional<ModifierHoldDetector::Event> event) {
    // The detector answers with no event for input that changes nothing to report, and onEvent may
    // have been set empty.
    if (event && onEvent) {
        onEvent(*event);
    }
}

}  // namespace orbly
