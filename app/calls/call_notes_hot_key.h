#pragma once

#include "kit/notch/hot_key_spec.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace orbly {

namespace platform {
class GlobalHotKeys;
}

// ⌥⌘N (Alt+Super+N) while the call-notes panel is on screen. It shares the app's global
// hot keys with the user's shortcuts under an id of its own, far above theirs, and
// ignores presses of other ids. Main thread.
class CallNotesHotKey final : public QObject {
    Q_OBJECT
public:
    // 'OBcn'.
    static constexpr std::uint32_t id = 0x4F42636E;
    static const HotKeySpec spec;

    explicit CallNotesHotKey(platform::GlobalHotKeys& keys, QObject* parent = nullptr);
    ~CallNotesHotKey() override;

    // What a press does, one turn of the event loop after it; nothing until set.
    std::function<void()> onPress = [] {};

    // Registers the chord unless it is; a refusal is logged with the server's code and
    // tried again on the next call.
    void registerKey();
    void unregisterKey();
    bool isRegistered() const { return registered_; }

private:
    QPointer<platform::GlobalHotKeys> keys_;
    bool registered_ = false;
};

}  // namespace orbly
