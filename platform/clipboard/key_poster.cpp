/*
 * Posts synthetic keystrokes through the XTEST extension to whichever window has the keyboard
 * focus, and finds, checks and activates windows so that the right one has it. Everything on the X
 * server goes through one connection, opened at first need. Posting reports no failure, so callers
 * ask canPost() beforehand. Typing may lend unused keycodes to characters the layout lacks; they
 * stay mapped until the timer of endTyping() or the destructor clears them, so typeText() should
 * be followed by endTyping().
 */
#include "platform/clipboard/key_poster.h"

#include "platform/input/x11_connection.h"
#include "platform/input/x11_window_focus.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace orbly::platform {

QString toString(PasteChord chord) {
    switch (chord) {
    case PasteChord::controlV:
        return QStringLiteral("Control+V");
    case PasteChord::controlShiftV:
        return QStringLiteral("Control+Shift+V");
    case PasteChord::shiftInsert:
        return QStringLiteral("Shift+Insert");
    }
    return {};
}

namespace {

// _NET_ACTIVE_WINDOW's source indication for pagers and other tools acting for the user.
constexpr std::uint32_t kSourcePager = 2;

// Modifiers that would alter a posted chord while held. They are listed as keysyms because the
// keycodes differ between keyboards.
constexpr xcb_keysym_t kModifierKeysyms[] = {XK_Shift_L, XK_Shift_R,   XK_Control_L, XK_Control_R,
                                             XK_Alt_L,   XK_Alt_R,     XK_Meta_L,    XK_Meta_R,
                                             XK_Super_L, XK_Super_R,   XK_ISO_Level3_Shift};

xcb_keycode_t firstKeycode(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    XcbPointer<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    // Zero stands for "no such key", which is unambiguous as X keycodes start at 8.
    return codes ? codes.get()[0] : 0;
}

void fakeKey(xcb_connection_t* c, std::uint8_t type, xcb_keycode_t keycode) {
    // For a key event the time is a delay in milliseconds, and XCB_CURRENT_TIME is 0, so there is
    // no wait. Root and position have no meaning for keys. The request stays in the buffer until
    // the caller flushes.
    xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

}  // namespace

X11KeyPoster::X11KeyPoster(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11KeyPoster::~X11KeyPoster() {
    returnBorrowedKeys();
}

X11Connection* X11KeyPoster::connection() {
    if (!opened_) {
        // Set before the attempt, so a failed open is not tried again on each call. A connection
        // dropped below is not reopened either: from then on this returns null.
        opened_ = true;
        if (auto opened = X11Connection::open(displayName_)) {
            connection_ = std::move(*opened);
        }
    }
    // An xcb connection does not recover from an error, so a broken one is dropped.
    if (connection_ && connection_->hasError()) {
        connection_.reset();
    }
    return connection_.get();
}

bool X11KeyPoster::canPost() {
    X11Connection* x = connection();
    return x && x->extensionFirstEvent(&xcb_test_id).has_value();
}

void X11KeyPoster::postControlC() {
    postChordKeys({XK_Control_L}, XK_c);
}

void X11KeyPoster::postChord(PasteChord chord) {
    switch (chord) {
    case PasteChord::controlV:
        postChordKeys({XK_Control_L}, XK_v);
        return;
    case PasteChord::controlShiftV:
        postChordKeys({XK_Control_L, XK_Shift_L}, XK_v);
        return;
    case PasteChord::shiftInsert:
        postChordKeys({XK_Shift_L}, XK_Insert);
        return;
    }
}

// Looks up the keycodes of the whole chord before sending anything, so a layout lacking one of
// them gets no half chord and no stuck modifier. Modifiers the user holds are lifted around the
// chord: with Shift held, Control+V becomes Shift up, Control down, V down, V up, Control up,
// Shift down.
void X11KeyPoster::postChordKeys(const std::vector<std::uint32_t>& modifiers, std::uint32_t keysym) {
    X11Connection* x = connection();
    if (!x || !canPost()) {
        return;
    }
    xcb_connection_t* c = x->get();
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(xcb_key_symbols_alloc(c),
                                                                             xcb_key_symbols_free);
    if (!symbols) {
        return;
    }
    std::vector<xcb_keycode_t> modifierCodes;
    for (const std::uint32_t modifier : modifiers) {
        const xcb_keycode_t code = firstKeycode(symbols.get(), modifier);
        if (code == 0) {
            return;
        }
        modifierCodes.push_back(code);
    }
    const xcb_keycode_t key = firstKeycode(symbols.get(), keysym);
    if (key == 0) {
        return;
    }

    // The modifier keys held right now, released for the keystroke.
    std::vector<xcb_keycode_t> held;
    XcbPointer<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    // Without this reply the chord still goes out, just without lifting held keys.
    if (keymap) {
        for (xcb_keysym_t modifier : kModifierKeysyms) {
            XcbPointer<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), modifier));
            for (xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
                // The keymap has one bit for each of 256 keycodes: code 37 is bit 5 of byte 4.
                const bool down = (keymap->keys[*code / 8] >> (*code % 8)) & 1;
                // One key can carry several of these keysyms, such as Alt and Meta, and must be
                // listed once.
                if (down && std::find(held.begin(), held.end(), *code) == held.end()) {
                    held.push_back(*code);
                }
            }
        }
    }
    for (xcb_keycode_t code : held) {
        fakeKey(c, XCB_KEY_RELEASE, code);
    }
    for (xcb_keycode_t code : modifierCodes) {
        fakeKey(c, XCB_KEY_PRESS, code);
    }
    fakeKey(c, XCB_KEY_PRESS, key);
    fakeKey(c, XCB_KEY_RELEASE, key);
    // Modifiers come up in the reverse of the order they went down.
    for (auto code = modifierCodes.rbegin(); code != modifierCodes.rend(); ++code) {
        fakeKey(c, XCB_KEY_RELEASE, *code);
    }
    // The user's fingers may still be on these keys, so the server is told again that they are
    // down.
    for (xcb_keycode_t code : held) {
        fakeKey(c, XCB_KEY_PRESS, code);
    }
    xcb_flush(c);
}

namespace {

// The keysym of a code point: Latin-1 directly, the rest in the Unicode keysym range.
xcb_keysym_t keysymOf(char32_t point) {
    if (point == U'\t') {
        return XK_Tab;
    }
    // In these two ranges the keysym equals the code point: U+00E9 gives 0xe9.
    if ((point >= 0x20 && point <= 0x7e) || (point >= 0xa0 && point <= 0xff)) {
        return point;
    }
    // U+20AC, the euro sign, becomes 0x010020ac.
    return 0x01000000u | point;
}

}  // namespace

// Maps the keysym onto an unused keycode and returns that code, or 0 when there is no connection,
// no mapping or no spare key. The mapping belongs to the X server and is seen by other programs,
// so each loan is recorded for returnBorrowedKeys().
std::uint8_t X11KeyPoster::borrowKeycode(std::uint32_t keysym) {
    // A character typed repeatedly goes on using the key it was given, so it costs one spare.
    for (const auto& [mapped, code] : borrowed_) {
        if (mapped == keysym) {
            return code;
        }
    }
    X11Connection* x = connection();
    if (!x) {
        return 0;
    }
    xcb_connection_t* c = x->get();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    // Both ends count: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    XcbPointer<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0) {
        return 0;
    }
    const int perCode = mapping->keysyms_per_keycode;
    // One row of perCode keysyms for each keycode, starting at the lowest keycode; row 2 belongs
    // to keycode 10 when the first is 8.
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    // The highest keycode without any keysym that typing has not taken yet.
    for (int index = count - 1; index >= 0; --index) {
        const xcb_keycode_t code = static_cast<xcb_keycode_t>(first + index);
        const bool empty = std::all_of(keysyms + index * perCode, keysyms + (index + 1) * perCode,
                                       [](xcb_keysym_t sym) { return sym == XCB_NO_SYMBOL; });
        const bool taken = std::any_of(borrowed_.begin(), borrowed_.end(), [&](const auto& b) { return b.second == code; });
        if (!empty || taken) {
            continue;
        }
        // The same keysym fills the whole row, so the key gives this character whatever shift
        // level or layout group is in force.
        std::vector<xcb_keysym_t> row(static_cast<std::size_t>(perCode), keysym);
        xcb_change_keyboard_mapping(c, 1, code, static_cast<std::uint8_t>(perCode), row.data());
        borrowed_.emplace_back(keysym, code);
        return code;
    }
    return 0;
}

void X11KeyPoster::typeText(const QString& text) {
    X11Connection* x = connection();
    if (!x || !canPost()) {
        return;
    }
    // Keys borrowed by typing that just ended may still be read: they serve again.
    if (returnTimer_) {
        // This also cancels the pending return, so endTyping() is needed again after this text.
        returnTimer_->stop();
    }
    xcb_connection_t* c = x->get();
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(xcb_key_symbols_alloc(c),
                                                                             xcb_key_symbols_free);
    if (!symbols) {
        return;
    }
    const xcb_keycode_t shift = firstKeycode(symbols.get(), XK_Shift_L);
    // Goes by code points, so a character stored as two UTF-16 units, such as an emoji, is typed
    // as one.
    for (const char32_t point : text.toStdU32String()) {
        const xcb_keysym_t keysym = keysymOf(point);
        xcb_keycode_t key = 0;
        bool shifted = false;
        XcbPointer<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
        // The list ends with XCB_NO_SYMBOL, and the loop stops at the first key that fits. A
        // keysym found only on higher levels, such as those reached with AltGr, leaves key at 0
        // and is borrowed below.
        for (xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL && key == 0; ++code) {
            // Levels one and two: the key alone or with Shift.
            if (xcb_key_symbols_get_keysym(symbols.get(), *code, 0) == keysym) {
                key = *code;
            } else if (shift != 0 && xcb_key_symbols_get_keysym(symbols.get(), *code, 1) == keysym) {
                key = *code;
                shifted = true;
            }
        }
        if (key == 0) {
            // The symbol table was requested before any loan made here and does not show it;
            // borrowKeycode() finds repeats in its own list.
            key = borrowKeycode(keysym);
            if (key == 0) {
                // Just this character is left out; the rest of the text is still typed.
                continue;
            }
        }
        // On a US layout "a" is the key alone, while "A" sits on level two of the same key and
        // needs Shift around it.
        if (shifted) {
            fakeKey(c, XCB_KEY_PRESS, shift);
        }
        fakeKey(c, XCB_KEY_PRESS, key);
        fakeKey(c, XCB_KEY_RELEASE, key);
        if (shifted) {
            fakeKey(c, XCB_KEY_RELEASE, shift);
        }
    }
    xcb_flush(c);
}

void X11KeyPoster::postShiftReturn() {
    X11Connection* x = connection();
    if (!x || !canPost()) {
        return;
    }
    xcb_connection_t* c = x->get();
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(xcb_key_symbols_alloc(c),
                                                                             xcb_key_symbols_free);
    if (!symbols) {
        return;
    }
    const xcb_keycode_t shift = firstKeycode(symbols.get(), XK_Shift_L);
    const xcb_keycode_t ret = firstKeycode(symbols.get(), XK_Return);
    // Both keys or nothing: a Return without Shift means something else to many programs.
    if (shift == 0 || ret == 0) {
        return;
    }
    fakeKey(c, XCB_KEY_PRESS, shift);
    fakeKey(c, XCB_KEY_PRESS, ret);
    fakeKey(c, XCB_KEY_RELEASE, ret);
    fakeKey(c, XCB_KEY_RELEASE, shift);
    xcb_flush(c);
}

// Puts off clearing the borrowed keys. A program turns a keycode into a character when it handles
// the event, so a mapping cleared at once could lose the last characters typed.
void X11KeyPoster::endTyping() {
    if (borrowed_.empty()) {
        return;
    }
    if (!returnTimer_) {
        returnTimer_ = std::make_unique<QTimer>();
        returnTimer_->setSingleShot(true);
        QObject::connect(returnTimer_.get(), &QTimer::timeout, [this] { returnBorrowedKeys(); });
    }
    // Starting a running timer begins its wait anew, so the hold counts from the latest call.
    returnTimer_->start(borrowedKeysHoldMs);
}

// Reached from the timer and from the destructor; with nothing borrowed it does nothing.
void X11KeyPoster::returnBorrowedKeys() {
    if (returnTimer_) {
        returnTimer_->stop();
    }
    if (borrowed_.empty()) {
        return;
    }
    X11Connection* x = connection();
    if (x) {
        xcb_connection_t* c = x->get();
        // Back to no keysym: the spares were empty when borrowed.
        for (const auto& [keysym, code] : borrowed_) {
            const xcb_setup_t* setup = xcb_get_setup(c);
            // One keycode is asked for just to learn the row width, which is the same across the
            // mapping.
            XcbPointer<xcb_get_keyboard_mapping_reply_t> mapping(
                xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, 1), nullptr));
            const int perCode = mapping ? std::max<int>(mapping->keysyms_per_keycode, 1) : 1;
            std::vector<xcb_keysym_t> row(static_cast<std::size_t>(perCode), XCB_NO_SYMBOL);
            xcb_change_keyboard_mapping(c, 1, code, static_cast<std::uint8_t>(perCode), row.data());
        }
        xcb_flush(c);
    }
    // Forgotten even without a connection, as the mapping can then no longer be changed from here.
    borrowed_.clear();
}

std::optional<std::uint32_t> X11KeyPoster::focusedWindow() {
    X11Connection* x = connection();
    if (!x) {
        return std::nullopt;
    }
    const xcb_window_t client = X11WindowFocus::clientWindowOf(*x, X11WindowFocus::inputFocus(*x));
    // No focused client window becomes an empty optional, so callers do not have to know X's zero
    // window.
    return client == XCB_WINDOW_NONE ? std::nullopt : std::optional<std::uint32_t>(client);
}

bool X11KeyPoster::holdsFocus(std::uint32_t window) {
    X11Connection* x = connection();
    return x && X11WindowFocus::focusIsWithin(*x, window);
}

// Asks the window manager to activate the window, or sets the focus directly. On the first path
// true means that the request was sent, not that it was granted; holdsFocus() tells whether the
// focus arrived. On the second path true means that the server accepted the change.
bool X11KeyPoster::activateWindow(std::uint32_t window) {
    X11Connection* x = connection();
    if (!x || !X11WindowFocus::exists(*x, window)) {
        return false;
    }
    xcb_connection_t* c = x->get();
    // A request without a time stamp is refused by some window managers (openbox), and
    // one with a toolkit's last event time loses to any focus change since: now is right,
    // as the user asked for the text to go there.
    const xcb_timestamp_t now = X11WindowFocus::serverTime(*x, clock_);
    // A window manager that still counts the window active (it does not follow the focus
    // into the app's override-redirect panels) ignores a request to activate it again:
    // there the focus is set directly, as without one.
    if (X11WindowFocus::windowManagerActivates(*x) && X11WindowFocus::activeWindow(*x) != window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x->atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = now;
        message.data.data32[2] = X11WindowFocus::activeWindow(*x);
        // The message names the window but is sent to the root with these two masks, as EWMH lays
        // down; that is how it reaches the window manager.
        xcb_send_event(c, 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c);
        return true;
    }
    // No window manager (or one that counts the window active already): the keyboard is set
    // here.
    if (!X11WindowFocus::isViewable(*x, window)) {
        return false;
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Setting the focus does not raise a window, so that is asked for separately.
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // The checked request waits for the server's verdict, and the wait also flushes the raise
    // above. Should the window go away later, the focus falls back to its parent.
    XcbPointer<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, now)));
    return error == nullptr;
}

bool X11KeyPoster::isRunning(std::int32_t pid) {
    // kill() takes zero and negative numbers as process groups, which would answer a different
    // question.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and just tests for the process. EPERM means that it exists but
    // this user may not signal it.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool X11KeyPoster::windowExists(std::uint32_t window) {
    X11Connection* x = connection();
    // Without a connection the answer is false, the same as for a window that is gone.
    return x && X11WindowFocus::exists(*x, window);
}

}  // namespace orbly::platform
