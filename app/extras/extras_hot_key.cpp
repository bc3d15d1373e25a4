/*
 * Keeps at most one chord registered and turns its press and release into one call of `onPress`.
 * Three records steer it: what was wanted last, what the desktop holds and what it refused.
 * `request` compares them and registers only when something must change, `suspend` and `resume`
 * let the chord go and ask for it again, and a release counts only after a press that was
 * accepted.
 */
#include "app/extras/extras_hot_key.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/global_hot_keys.h"

namespace orbly {

ExtrasHotKey::ExtrasHotKey(platform::GlobalHotKeys& keys, QObject* parent) : QObject(parent), keys_(&keys) {}

ExtrasHotKey::~ExtrasHotKey() {
    release();
}

void ExtrasHotKey::release() {
    if (registered_ && keys_) {
        keys_->unregisterHotKey(kID);
    }
    // A key still down when the chord goes is forgotten, so its later release runs nothing.
    registered_.reset();
    held_ = false;
}

void ExtrasHotKey::request(const std::optional<HotKeySpec>& spec) {
    // Noted before the early returns, so a chord asked for while suspended is not lost: with A
    // held, `suspend`, a request for B and then `resume` ask the desktop for B.
    wanted_ = spec;
    if (suspended_ || spec == registered_) {
        return;
    }
    if (spec && spec == failed_) {
        return;
    }
    release();
    failed_.reset();
    if (!spec || !keys_) {
        return;
    }
    // Connected once, at the first chord asked for; later requests reuse the connections.
    if (!handler_) {
        // Presses come back queued, never inside the desktop's event dispatch.
        handler_ = connect(keys_, &platform::GlobalHotKeys::pressed, this, &ExtrasHotKey::pressed, Qt::QueuedConnection);
        releaseHandler_ =
            connect(keys_, &platform::GlobalHotKeys::released, this, &ExtrasHotKey::released, Qt::QueuedConnection);
    }
    const auto result = keys_->registerHotKey(kID, *spec);
    if (result) {
        registered_ = spec;
        return;
    }
    failed_ = spec;
    qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: colour picker hotkey %1 unavailable (%2); another app may own it")
                                         .arg(spec->displayString())
                                         .arg(result.error().code);
}

void ExtrasHotKey::suspend() {
    suspended_ = true;
    release();
}

void ExtrasHotKey::resume() {
    suspended_ = false;
    failed_.reset();
    request(wanted_);
}

void ExtrasHotKey::pressed(std::uint32_t id) {
    // A press queued before a suspension or a release does nothing.
    if (id != kID || suspended_ || !registered_) {
        return;
    }
    held_ = true;
}

void ExtrasHotKey::released(std::uint32_t id) {
    if (id != kID || !held_) {
        return;
    }
    held_ = false;
    if (suspended_ || !registered_) {
        return;
    }
    if (onPress) {
        onPress();
    }
}

}  // namespace orbly
