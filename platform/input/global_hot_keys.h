#pragma once

#include "kit/notch/hot_key_spec.h"
#include "platform/input/input_error.h"

#include <QObject>

#include <cstdint>
#include <expected>

namespace orbly::platform {

// System-wide keyboard shortcuts that work whichever program is in front. The caller
// numbers its chords; a press comes back as that number on the main thread, and the
// release of the chord's key after it as the same number. A chord that another program
// already holds is refused with Kind::chordTaken (its code is the server's error code) and
// leaves the other registrations working. A held chord presses once and releases once,
// not once per key repeat.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKeys(QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Registers the chord under id, replacing what id had. Only the HotKeySpec's key code and
    // its control, option, shift and command bits count.
    virtual std::expected<void, InputError> registerHotKey(std::uint32_t id, const HotKeySpec& spec) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    virtual void unregisterAll() = 0;

signals:
    void pressed(std::uint32_t id);
    // Only after a press of the same id: the modifiers may be let go first.
    void released(std::uint32_t id);
};

}  // namespace orbly::platform
