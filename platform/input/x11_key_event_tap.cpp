#include "platform/input/x11_key_event_tap.h"

#include "platform/input/x11_connection.h"
#include "platform/input/x11_record_stream.h"

#include <xcb/xcb_keysyms.h>

namespace orbly::platform {

X11KeyEventTap::X11KeyEventTap(QByteArray displayName, QObject* parent)
    : KeyEventTap(parent), displayName_(std::move(displayName)) {}

X11KeyEventTap::~X11KeyEventTap() {
    stop();
}

std::optional<InputError> X11KeyEventTap::functionKeyUnavailable() const {
    return InputError{InputError::Kind::functionKeyUnavailable, {}, 0};
}

std::expected<void, InputError> X11KeyEventTap::start() {
    if (record_) {
        return {};
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    connection_ = std::move(*connection);
    loadKeycodes();
    loadHeldKeys();
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    auto record = X11RecordStream::start(*connection_, XCB_KEY_PRESS, XCB_KEY_RELEASE,
                                         {[this](const xcb_generic_event_t& event) { handleRecorded(event); }, {}});
    if (!record) {
        stop();
        return std::unexpected(record.error());
    }
    record_ = std::move(*record);
    return {};
}

void X11KeyEventTap::stop() {
    record_.reset();
    connection_.reset();
}

namespace {

std::array<std::optional<ModifierKey>, 256> modifierKeycodes(xcb_connection_t* c) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const xcb_setup_t* setup = xcb_get_setup(c);
    std::array<std::optional<ModifierKey>, 256> keys{};
    for (int keycode = setup->min_keycode; keycode <= setup->max_keycode; ++keycode) {
        keys[keycode] = modifierKeyForKeysym(xcb_key_symbols_get_keysym(symbols, static_cast<xcb_keycode_t>(keycode), 0));
    }
    xcb_key_symbols_free(symbols);
    return keys;
}

// Presses into `held` every key the server's keymap has down; false when it did not answer.
bool readKeymap(xcb_connection_t* c, HeldModifierKeys& held) {
    held.releaseAll();
    XcbPointer<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keymap) {
        return false;
    }
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (keymap->keys[keycode / 8] & (1u << (keycode % 8))) {
            held.press(static_cast<xcb_keycode_t>(keycode));
        }
    }
    return true;
}

}  // namespace

void X11KeyEventTap::loadKeycodes() {
    held_.setKeycodes(modifierKeycodes(connection_->get()));
    connection_->dispatchSoon();
}

// What is held already, so that a release after the start counts. Only at the start: later
// the recorded presses and releases say what is held, and asking the server again when the
// mapping changes would count a press whose recorded event is still on its way as held
// already, so that its press never showed.
void X11KeyEventTap::loadHeldKeys() {
    readKeymap(connection_->get(), held_);
}

std::optional<ModifierFlags> X11KeyEventTap::currentFlags() {
    std::unique_ptr<X11Connection> own;
    X11Connection* connection = connection_.get();
    if (!connection || connection->hasError()) {
        auto opened = X11Connection::open(displayName_);
        if (!opened) {
            return std::nullopt;
        }
        own = std::move(*opened);
        connection = own.get();
    }
    HeldModifierKeys held;
    held.setKeycodes(modifierKeycodes(connection->get()));
    const bool read = readKeymap(connection->get(), held);
    if (!own) {
        // The round trips may have pulled the tap's events off the socket.
        connection->dispatchSoon();
    }
    if (!read) {
        return std::nullopt;
    }
    return held.flags();
}

void X11KeyEventTap::handleRecorded(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return;
    }
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    const double timestamp = timeline_.seconds(key.time);
    if (held_.keyOf(key.detail)) {
        const bool changed = type == XCB_KEY_PRESS ? held_.press(key.detail) : held_.release(key.detail);
        if (changed) {
            emit flagsChanged(held_.flags(), timestamp);
        }
    } else if (type == XCB_KEY_PRESS) {
        emit keyDown(held_.flags(), timestamp);
    }
}

void X11KeyEventTap::handleEvent(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request != XCB_MAPPING_POINTER) {
            loadKeycodes();
        }
    }
}

}  // namespace orbly::platform
