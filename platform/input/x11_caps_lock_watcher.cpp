/*
 * Tracks Caps Lock through the X server's XKB extension, over a connection held from a successful
 * start() until stop() or destruction. start() subscribes to state notifications, reads the
 * present state into on_ and then installs handleEvent() as the handler. From there on
 * handleEvent() compares each notification with on_ and emits changed() when the lock flips.
 */
#include "platform/input/x11_caps_lock_watcher.h"

#include "platform/input/x11_connection.h"

// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace orbly::platform {

X11CapsLockWatcher::X11CapsLockWatcher(QByteArray displayName, QObject* parent)
    : CapsLockWatcher(parent), displayName_(std::move(displayName)) {}

X11CapsLockWatcher::~X11CapsLockWatcher() = default;

std::expected<void, InputError> X11CapsLockWatcher::start() {
    if (connection_) {
        return {};
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    xcb_connection_t* c = (*connection)->get();
    const auto first = (*connection)->extensionFirstEvent(&xcb_xkb_id);
    XcbPointer<xcb_xkb_use_extension_reply_t> use;
    if (first) {
        use.reset(xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    }
    // use is null when the extension is absent and when the request fails, so one test covers
    // both.
    if (!use || !use->supported) {
        return std::unexpected(InputError{InputError::Kind::extensionMissing, QStringLiteral("XKEYBOARD"), 0});
    }
    xkbFirstEvent_ = *first;
    // Subscribe before reading, so no change falls between the two.
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr);
    XcbPointer<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!state) {
        return std::unexpected(InputError{InputError::Kind::requestFailed, QStringLiteral("XkbGetState"), 0});
    }
    // lockedMods is a bit mask in which Lock is 0x02: 0x12 gives true, 0x10 gives false.
    on_ = (state->lockedMods & XCB_MOD_MASK_LOCK) != 0;
    // Stored after the last check, because connection_ doubles as the started flag: a failed
    // start() leaves it null and can be repeated.
    connection_ = std::move(*connection);
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return {};
}

void X11CapsLockWatcher::stop() {
    connection_.reset();
}

void X11CapsLockWatcher::handleEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != xkbFirstEvent_) {
        return;
    }
    // Every XKB event shares one code; the second byte tells them apart.
    if (reinterpret_cast<const std::uint8_t*>(&event)[1] != XCB_XKB_STATE_NOTIFY) {
        return;
    }
    const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    const bool on = (notify.lockedMods & XCB_MOD_MASK_LOCK) != 0;
    if (on != on_) {
        // Updated before the signal, so that a slot calling isOn() sees the new state.
        on_ = on;
        emit changed(on);
    }
}

}  // namespace orbly::platform
