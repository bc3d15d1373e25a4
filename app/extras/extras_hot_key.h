#pragma once

#include "kit/notch/hot_key_spec.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace orbly {

namespace platform {
class GlobalHotKeys;
}

// The colour picker's one global shortcut, registered on the desktop under its own id
// beside the shell's and dictation's. A chord the desktop refuses is logged once and not
// asked for again until another one is wanted or recording ends. While a shortcut
// recorder runs it holds no chord and remembers the last one wanted. A press acts when the
// chord's key is let go: until then the desktop keeps the keyboard grabbed for the chord,
// and the colour sampler could not take it. Main thread only.
class ExtrasHotKey final : public QObject {
    Q_OBJECT
public:
    // 'OBex': far above the shell's ids, which count from 1.
    static constexpr std::uint32_t kID = 0x4F426578;

    explicit ExtrasHotKey(platform::GlobalHotKeys& keys, QObject* parent = nullptr);
    ~ExtrasHotKey() override;

    // What a press does, once its key is let go; nothing by default.
    std::function<void()> onPress = [] {};

    // Asks for the chord (none: no shortcut).
    void request(const std::optional<HotKeySpec>& spec);
    // Releases the chord and keeps what was wanted.
    void suspend();
    // Forgets the refusal and asks for what was wanted.
    void resume();

    bool isSuspended() const { return suspended_; }
    const std::optional<HotKeySpec>& registered() const { return registered_; }
    const std::optional<HotKeySpec>& wanted() const { return wanted_; }
    const std::optional<HotKeySpec>& failed() const { return failed_; }

private:
    void pressed(std::uint32_t id);
    void released(std::uint32_t id);
    void release();

    QPointer<platform::GlobalHotKeys> keys_;
    QMetaObject::Connection handler_;
    QMetaObject::Connection releaseHandler_;
    // A press whose key is still down.
    bool held_ = false;
    std::optional<HotKeySpec> registered_;
    std::optional<HotKeySpec> wanted_;
    std::optional<HotKeySpec> failed_;
    bool suspended_ = false;
};

}  // namespace orbly
