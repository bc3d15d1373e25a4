#pragma once

#include "platform/input/input_error.h"

#include <QMetaType>
#include <QObject>

#include <cstdint>
#include <expected>
#include <optional>

namespace orbly::platform {

// The modifier keys held, as a key event carries them: one bit per modifier, and for
// Option also which of the two keys is down (hold-to-talk watches the right one).
struct ModifierFlags {
    std::uint16_t rawValue = 0;

    static const ModifierFlags shift;
    static const ModifierFlags control;
    static const ModifierFlags option;
    static const ModifierFlags command;
    static const ModifierFlags function;
    static const ModifierFlags leftOption;
    static const ModifierFlags rightOption;

    constexpr bool contains(ModifierFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool intersects(ModifierFlags other) const { return (rawValue & other.rawValue) != 0; }
    friend constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b) {
        return {static_cast<std::uint16_t>(a.rawValue | b.rawValue)};
    }

    constexpr bool operator==(const ModifierFlags&) const = default;
};

inline constexpr ModifierFlags ModifierFlags::shift{1u << 0};
inline constexpr ModifierFlags ModifierFlags::control{1u << 1};
inline constexpr ModifierFlags ModifierFlags::option{1u << 2};
inline constexpr ModifierFlags ModifierFlags::command{1u << 3};
inline constexpr ModifierFlags ModifierFlags::function{1u << 4};
inline constexpr ModifierFlags ModifierFlags::leftOption{1u << 5};
inline constexpr ModifierFlags ModifierFlags::rightOption{1u << 6};

// A listen-only tap on the keyboard of the whole desktop: modifier presses and releases
// (flagsChanged, with the flags after the change) and presses of other keys (keyDown,
// repeats included), whichever program has the focus. It never changes, takes or delays
// a key. Timestamps are the server's event times in seconds (monotonic). Signals come on
// the main thread.
class KeyEventTap : public QObject {
    Q_OBJECT
public:
    explicit KeyEventTap(QObject* parent = nullptr);
    ~KeyEventTap() override;

    // Starting a running tap changes nothing.
    virtual std::expected<void, InputError> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Why the Fn key cannot be watched, or nothing when it can.
    virtual std::optional<InputError> functionKeyUnavailable() const = 0;
    // The modifier keys down now, asked of the keyboard itself rather than read from the
    // events seen (a release lost while the machine slept still shows); running or not.
    // Nothing when the keyboard cannot be asked.
    virtual std::optional<ModifierFlags> currentFlags() = 0;

signals:
    void flagsChanged(orbly::platform::ModifierFlags flags, double timestamp);
    void keyDown(orbly::platform::ModifierFlags flags, double timestamp);
};

}  // namespace orbly::platform

Q_DECLARE_METATYPE(orbly::platform::ModifierFlags)
