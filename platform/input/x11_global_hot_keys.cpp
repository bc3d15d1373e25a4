/*
 * Turns key chords into pressed and released signals by grabbing them on the X root window. A
 * registration is resolved to a keycode and modifier mask, checked against the chords already
 * stored, grabbed on the server, and only then put in registrations_. Events from the connection
 * enter through handleEvent, which matches presses and releases against that map and passes
 * keyboard changes to keyboardChanged. symbols_ and masks_ describe the keyboard as loadKeyboard
 * last read it, so it has to run before a chord is resolved, and a grab has to be released with
 * the same masks it was made with.
 */
#include "platform/input/x11_global_hot_keys.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/x11_connection.h"

#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QPointer>

#include <vector>

namespace orbly::platform {
namespace {

// The core protocol's error code for BadAccess, which GrabKey returns when another client already
// holds the key with those modifiers.
constexpr int kBadAccess = 10;

}  // namespace

X11GlobalHotKeys::X11GlobalHotKeys(QByteArray displayName, QObject* parent)
    : GlobalHotKeys(parent), displayName_(std::move(displayName)) {}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    // Closing the connection releases every grab.
    if (symbols_) {
        // The destructor's body runs before the members are destroyed, so connection_ is still
        // open while the table read from it is freed.
        xcb_key_symbols_free(symbols_);
    }
}

// Opens the connection on first use and replaces one that has failed; a working one is kept, so
// calling this before each registration costs nothing.
std::expected<void, InputError> X11GlobalHotKeys::connect() {
    if (connection_ && !connection_->hasError()) {
        return {};
    }
    // Grabs live and die with their connection, so entries made on the failed one stand for
    // nothing now. Their chords have to be registered again.
    registrations_.clear();
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    connection_ = std::move(*connection);
    xcb_connection_t* c = connection_->get();

    // Auto-repeat then sends presses without releases in between, so a held chord can be
    // told from a new press. Keyboard changes arrive as XKB events for XKB clients.
    if (const auto first = connection_->extensionFirstEvent(&xcb_xkb_id)) {
        // XKB wants the version agreed through UseExtension before a client sends its other
        // requests.
        XcbPointer<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (use && use->supported) {
            // Set only once the server has agreed to XKB; handleEvent compares event types with it
            // only when it holds a value.
            xkbFirstEvent_ = first;
            if (wantDetectableAutoRepeat_) {
                XcbPointer<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
                    c,
                    xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                    nullptr));
                // The reply carries the flags now in effect, not the ones asked for. A missing
                // reply counts as a refusal, and handleRelease then looks for repeats itself.
                detectableAutoRepeat_ = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
            }
            const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            const std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
            // The map parts chosen are those that keycode lookup and modifier masks depend on, so
            // a change elsewhere in the map does not cause a reload.
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
        }
    }
    // The event handlers read masks_, so it is filled before a handler is set.
    loadKeyboard();
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return {};
}

// Rebuilds symbols_ and masks_ from the server's present mapping. Grabs are not touched:
// keyboardChanged compares the old and new state and moves them.
void X11GlobalHotKeys::loadKeyboard() {
    xcb_connection_t* c = connection_->get();
    if (symbols_) {
        xcb_key_symbols_free(symbols_);
    }
    symbols_ = xcb_key_symbols_alloc(c);
    std::array<std::vector<xcb_keysym_t>, 8> keysyms;
    XcbPointer<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    // Without a reply the keysym lists stay empty, and the masks keep their initial values.
    if (mapping) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                // The reply is one flat array of eight rows. With two keycodes per modifier,
                // Control (row 2) has entries 4 and 5.
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                // Rows are padded with zeros when a modifier has fewer keys than the widest one.
                if (keycode == 0) {
                    continue;
                }
                // Looks past the plain symbol, because a modifier's keysym may sit on another
                // level of the key, as Meta often does on Shift+Alt.
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols_, keycode, column);
                    if (keysym != XCB_NO_SYMBOL) {
                        keysyms[modifier].push_back(keysym);
                    }
                }
            }
        }
    }
    masks_ = X11ModifierMasks::fromModifierKeysyms(keysyms);
}

std::optional<xcb_keycode_t> X11GlobalHotKeys::keycodeFor(const X11KeyRow& row) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_->get());
    return x11GrabKeycode(
        row,
        [this](xcb_keysym_t keysym) -> std::optional<xcb_keycode_t> {
            // The list is allocated for the caller and ends with XCB_NO_SYMBOL, so a first entry
            // of that value means no key gives the keysym. Where several keys do, the first is
            // taken.
            XcbPointer<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols_, keysym));
            if (keycodes && keycodes.get()[0] != XCB_NO_SYMBOL) {
                return keycodes.get()[0];
            }
            return std::nullopt;
        },
        setup->min_keycode, setup->max_keycode);
}

// Works out what to grab without asking the server for anything, so keyboardChanged can call it to
// compare. It fails when the key code is not in the table or no usable keycode is found.
std::expected<X11GlobalHotKeys::Registration, InputError> X11GlobalHotKeys::resolve(const HotKeySpec& spec) const {
    const auto row = x11Key(spec.keyCode);
    const auto keycode = row ? keycodeFor(*row) : std::nullopt;
    if (!keycode) {
        return std::unexpected(InputError{InputError::Kind::keyUnavailable, spec.displayString()});
    }
    return Registration{spec, *keycode, masks_.fromHotKeyModifiers(spec.modifiers), false};
}

std::expected<void, InputError> X11GlobalHotKeys::registerHotKey(std::uint32_t id, const HotKeySpec& spec) {
    // The id's earlier chord goes first, or registering the same chord again would be refused as a
    // duplicate of itself. If a later step fails, the id is left without a chord.
    unregisterHotKey(id);
    if (auto connected = connect(); !connected) {
        return connected;
    }
    auto registration = resolve(spec);
    if (!registration) {
        return std::unexpected(registration.error());
    }
    // The server lets one client grab the same chord twice without an error, so duplicates are
    // found here. Resolved values are compared, which also catches two different specs that land
    // on the same key.
    for (const auto& [otherId, other] : registrations_) {
        if (other.keycode == registration->keycode && other.modifiers == registration->modifiers) {
            return std::unexpected(InputError{InputError::Kind::duplicateChord, {}, 0});
        }
    }
    if (auto grabbed = grab(*registration); !grabbed) {
        return grabbed;
    }
    registrations_[id] = *registration;
    qCDebug(lcPlatform).noquote() << QStringLiteral("hotkey %1 registered as %2").arg(spec.displayString()).arg(id);
    return {};
}

// Grabs the chord once per lock combination. With lock masks 2 and 16, a chord of Control (4) is
// grabbed as 4, 6, 20 and 22, since the server matches modifiers exactly.
std::expected<void, InputError> X11GlobalHotKeys::grab(const Registration& registration) {
    xcb_connection_t* c = connection_->get();
    const auto locks = masks_.lockCombinations();
    // All requests go out before the first is checked, so they do not each wait for a round trip
    // of their own.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t lock : locks) {
        cookies.push_back(xcb_grab_key_checked(c, 0, connection_->root(), registration.modifiers | lock,
                                               registration.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<int> failure;
    std::vector<std::uint16_t> grabbed;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbPointer<xcb_generic_error_t> error(xcb_request_check(c, cookies[i]));
        if (error) {
            // Keeps the first error; later ones do not replace it.
            failure = failure.value_or(error->error_code);
        } else {
            grabbed.push_back(locks[i]);
        }
    }
    // Waiting for the checks may have moved events from the socket into xcb's queue, where no
    // socket activity would announce them.
    connection_->dispatchSoon();
    if (!failure) {
        return {};
    }
    // All or nothing: a chord that works only with some lock keys on would look broken.
    for (const std::uint16_t lock : grabbed) {
        xcb_ungrab_key(c, registration.keycode, connection_->root(), registration.modifiers | lock);
    }
    // Nothing waits for an answer to the ungrabs, so they would otherwise stay in the output
    // buffer.
    xcb_flush(c);
    if (*failure == kBadAccess) {
        return std::unexpected(InputError{InputError::Kind::chordTaken, {}, kBadAccess});
    }
    return std::unexpected(InputError{InputError::Kind::requestFailed, QStringLiteral("GrabKey"), *failure});
}

// Takes the masks as an argument because after a keyboard change masks_ no longer tells which lock
// combinations were grabbed. The requests are only queued; callers sync or flush.
void X11GlobalHotKeys::ungrab(const Registration& registration, const X11ModifierMasks& masks) {
    for (const std::uint16_t lock : masks.lockCombinations()) {
        xcb_ungrab_key(connection_->get(), registration.keycode, connection_->root(), registration.modifiers | lock);
    }
}

// An unknown id is ignored. A chord that is held when it is unregistered gets no released signal,
// as its entry is gone before the key comes up.
void X11GlobalHotKeys::unregisterHotKey(std::uint32_t id) {
    const auto found = registrations_.find(id);
    if (found == registrations_.end()) {
        return;
    }
    if (connection_) {
        ungrab(found->second, masks_);
        // Released when this returns: another program may take the chord at once.
        connection_->sync();
    }
    qCDebug(lcPlatform).noquote() << QStringLiteral("hotkey %1 unregistered").arg(id);
    registrations_.erase(found);
}

void X11GlobalHotKeys::unregisterAll() {
    if (connection_ && !registrations_.empty()) {
        for (const auto& [id, registration] : registrations_) {
            ungrab(registration, masks_);
        }
        // One round trip covers the ungrabs of all chords.
        connection_->sync();
    }
    registrations_.clear();
}

void X11GlobalHotKeys::handleEvent(const xcb_generic_event_t& event) {
    // The top bit only marks events made with SendEvent; the rest is the type.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        handlePress(reinterpret_cast<const xcb_key_press_event_t&>(event));
        return;
    }
    if (type == XCB_KEY_RELEASE) {
        handleRelease(reinterpret_cast<const xcb_key_release_event_t&>(event));
        return;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        // A new order of pointer buttons changes neither keycodes nor modifier masks.
        if (mapping.request != XCB_MAPPING_POINTER) {
            keyboardChanged();
        }
        return;
    }
    // XKB events share a single type code, and connect selects only those that tell of a keyboard
    // change, so the subtype need not be read.
    if (xkbFirstEvent_ && type == *xkbFirstEvent_) {
        keyboardChanged();
    }
}

void X11GlobalHotKeys::handlePress(const xcb_key_press_event_t& key) {
    // Drops lock and pointer button bits. With NumLock at 16, Control pressed while NumLock is on
    // arrives as 20 and compares as 4.
    const std::uint16_t chord = key.state & masks_.chordBits();
    for (auto& [id, registration] : registrations_) {
        if (registration.keycode == key.detail && chord == registration.modifiers) {
            // A repeat of a held chord presses nothing.
            if (!registration.held) {
                registration.held = true;
                // A slot may unregister the chord, which would leave the loop's references
                // dangling. The id is copied first, and the loop is left right after the signal.
                const std::uint32_t pressedId = id;
                qCDebug(lcPlatform).noquote() << QStringLiteral("hotkey %1 pressed").arg(pressedId);
                emit pressed(pressedId);
            }
            return;
        }
    }
}

void X11GlobalHotKeys::handleRelease(const xcb_key_release_event_t& key) {
    std::vector<std::uint32_t> releasedIds;
    for (const auto& [id, registration] : registrations_) {
        // Modifiers are not compared: the user may let go of Control before the key, and the chord
        // must still end.
        if (registration.keycode == key.detail && registration.held) {
            releasedIds.push_back(id);
        }
    }
    if (releasedIds.empty()) {
        return;
    }
    // The server sends a repeat's release and press together, so the press is read
    // with the release or not at all.
    XcbPointer<xcb_generic_event_t> next;
    if (!detectableAutoRepeat_) {
        // This takes the event out of xcb's queue, so unless it proves to be a repeat it has to be
        // handled below.
        next.reset(xcb_poll_for_event(connection_->get()));
        if (next && (next->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
            // Same key, same time: an auto-repeat. Both events are swallowed and held stays true,
            // so neither signal is sent.
            if (press.detail == key.detail && press.time == key.time) {
                return;
            }
        }
    }
    // A slot may delete this object, after which no member may be touched.
    const QPointer<X11GlobalHotKeys> self(this);
    for (const std::uint32_t id : releasedIds) {
        // Looked up again for each id, since a slot called for an earlier one may have changed the
        // map.
        if (const auto found = registrations_.find(id); found != registrations_.end()) {
            found->second.held = false;
            emit released(id);
            if (!self) {
                return;
            }
        }
    }
    // Handled after the release, which keeps the order in which the server sent them.
    if (next) {
        handleEvent(*next);
    }
}

void X11GlobalHotKeys::keyboardChanged() {
    // Copied before loadKeyboard overwrites it; the old grabs can only be released with these
    // masks.
    const X11ModifierMasks before = masks_;
    loadKeyboard();
    // XKB reports every keyboard the server switches to, most often with the same keys:
    // only chords whose key or modifiers moved are grabbed again.
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        Registration& registration = it->second;
        auto renewed = resolve(registration.spec);
        // The whole set of masks has to match too. If NumLock moves from 16 to 32, the key and
        // chord stay the same, but the grabs made with 16 no longer cover NumLock.
        if (renewed && renewed->keycode == registration.keycode && renewed->modifiers == registration.modifiers &&
            before == masks_) {
            ++it;
            continue;
        }
        ungrab(registration, before);
        if (renewed) {
            if (auto grabbed = grab(*renewed); grabbed) {
                registration = *renewed;
                ++it;
                continue;
            } else {
                // Puts the grab's error where the resolve error would be, so the log line below
                // serves both failures.
                renewed = std::unexpected(grabbed.error());
            }
        }
        logFailure(lcPlatform(), QStringLiteral("hotkey %1 lost after a keyboard change").arg(registration.spec.displayString()),
                   renewed.error().description());
        it = registrations_.erase(it);
    }
    // Sends ungrabs that are still queued, such as those of chords that could not be resolved.
    xcb_flush(connection_->get());
}

}  // namespace orbly::platform
