/*
 * Turns the bindings in `map` into desktop registrations, and a reported id back into its target.
 * apply() drops the old set, registers each binding under a freshly counted id and fills targets_,
 * which press() then searches to hand the target to onPress. Editing `map` changes nothing at the
 * desktop until apply() runs again.
 */
#include "app/shell/hot_key_center.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/global_hot_keys.h"

#include <vector>

namespace orbly {

HotKeyCenter::HotKeyCenter(platform::GlobalHotKeys& keys, QObject* parent) : QObject(parent), keys_(&keys) {}

HotKeyCenter::~HotKeyCenter() = default;

void HotKeyCenter::unregisterAll() {
    if (keys_) {
        for (const auto& [id, target] : targets_) {
            keys_->unregisterHotKey(id);
        }
    }
    targets_.clear();
}

HotKeyCenter::Refusals HotKeyCenter::apply() {
    unregisterAll();
    if (!keys_) {
        return {};
    }
    if (!handler_) {
        // Presses come back queued, never inside the desktop's event dispatch.
        handler_ = connect(keys_, &platform::GlobalHotKeys::pressed, this, &HotKeyCenter::press, Qt::QueuedConnection);
    }
    // The map iterates in target-name order, which fixes the ids.
    std::uint32_t id = 0;
    Refusals refused;
    for (const auto& [target, spec] : map.bindings) {
        // Counted before the attempt, so a refusal uses up its id: if the second of three is
        // refused, targets_ holds 1 and 3.
        ++id;
        const auto registered = keys_->registerHotKey(id, spec);
        if (registered) {
            targets_[id] = target;
            continue;
        }
        qCWarning(lcNotch).noquote() << QStringLiteral("Orbly: hotkey %1 unavailable (%2); another app may own it")
                                            .arg(spec.displayString())
                                            .arg(registered.error().code);
        refused.emplace(target, registered.error());
    }
    if (refused != refusals_) {
        // Stored before the signal, so a slot that reads refusals() sees the new set.
        refusals_ = refused;
        emit refusalsChanged();
    }
    return refused;
}

void HotKeyCenter::press(std::uint32_t id) {
    if (suspended) {
        return;
    }
    const auto it = targets_.find(id);
    if (it == targets_.end()) {
        return;
    }
    if (onPress) {
        onPress(it->second);
    }
}

}  // namespace orbly
