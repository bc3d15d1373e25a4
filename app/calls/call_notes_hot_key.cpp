/*
 * Holds one system-wide chord through the shared hot-key service and turns its presses into a
 * queued callback. registerKey and unregisterKey may be repeated freely, because registered_
 * records whether the chord is currently held.
 */
#include "app/calls/call_notes_hot_key.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/global_hot_keys.h"

#include <QMetaObject>

namespace orbly {

// Key code 45 is N.
const HotKeySpec CallNotesHotKey::spec{45, HotKeyModifiers::option | HotKeyModifiers::command};

CallNotesHotKey::CallNotesHotKey(platform::GlobalHotKeys& keys, QObject* parent) : QObject(parent), keys_(&keys) {
    connect(&keys, &platform::GlobalHotKeys::pressed, this, [this](std::uint32_t pressed) {
        if (pressed != id) {
            return;
        }
        // Queued, so onPress runs after the service has finished emitting pressed. If this object
        // is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onPress) {
                    onPress();
                }
            },
            Qt::QueuedConnection);
    });
}

CallNotesHotKey::~CallNotesHotKey() {
    unregisterKey();
}

void CallNotesHotKey::registerKey() {
    if (registered_ || !keys_) {
        return;
    }
    const auto result = keys_->registerHotKey(id, spec);
    if (!result) {
        qCWarning(lcCalls).noquote()
            << QStringLiteral("Orbly: %1 unavailable for call notes (%2)").arg(spec.displayString()).arg(result.error().code);
        return;
    }
    registered_ = true;
}

void CallNotesHotKey::unregisterKey() {
    if (!registered_) {
        return;
    }
    // Cleared even when the service is already gone and keys_ has turned null.
    registered_ = false;
    if (keys_) {
        keys_->unregisterHotKey(id);
    }
}

}  // namespace orbly
