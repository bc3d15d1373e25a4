/*
 * Counts the holders of each key tap in one map shared by the whole process, so separate leases on
 * the same tap start and stop it together. held_ makes each lease count at most once.
 */
#include "app/shell/key_tap_lease.h"

#include <map>

namespace orbly {

namespace {

std::map<const platform::KeyEventTap*, int>& holders() {
    static std::map<const platform::KeyEventTap*, int> counts;
    return counts;
}

}  // namespace

KeyTapLease::KeyTapLease(platform::KeyEventTap* tap) : tap_(tap) {}

KeyTapLease::~KeyTapLease() {
    release();
}

std::expected<void, platform::InputError> KeyTapLease::acquire() {
    if (held_) {
        return {};
    }
    if (!tap_) {
        return std::unexpected(platform::InputError{platform::InputError::Kind::noDisplay, {}, 0});
    }
    int& count = holders()[tap_.data()];
    // A tap that has stopped while others hold it is started again for the new holder.
    if (count == 0 || !tap_->isRunning()) {
        if (auto started = tap_->start(); !started) {
            if (count == 0) {
                // The lookup above created this entry at zero; without a holder it must not stay.
                holders().erase(tap_.data());
            }
            return started;
        }
    }
    ++count;
    held_ = true;
    return {};
}

void KeyTapLease::release() {
    if (!held_) {
        return;
    }
    held_ = false;
    if (!tap_) {
        return;
    }
    auto it = holders().find(tap_.data());
    if (it == holders().end()) {
        return;
    }
    if (--it->second <= 0) {
        holders().erase(it);
        tap_->stop();
    }
}

}  // namespace orbly
