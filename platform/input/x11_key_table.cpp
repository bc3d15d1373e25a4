/*
 * Translates between stored key codes, X keycodes and X modifier masks. Key lookups search one
 * constant table and try the keysym before the physical position, so the current layout decides
 * first and the US position is the fallback. The masks are worked out from the keysyms on each X
 * modifier; from them come a chord's mask, the lock combinations to grab it with, and the bits to
 * compare when a key event arrives. Results hold for one keyboard mapping and must be worked out
 * again when it changes.
 */
#include "platform/input/x11_key_table.h"

#include <X11/keysym.h>

#include <algorithm>

namespace orbly::platform {
namespace {

// Key code, evdev scan code, US keysym.
constexpr X11KeyRow kRows[] = {
    {0, 30, XK_a},   {1, 31, XK_s},   {2, 32, XK_d},   {3, 33, XK_f},   {4, 35, XK_h},   {5, 34, XK_g},
    {6, 44, XK_z},   {7, 45, XK_x},   {8, 46, XK_c},   {9, 47, XK_v},   {11, 48, XK_b},  {12, 16, XK_q},
    {13, 17, XK_w},  {14, 18, XK_e},  {15, 19, XK_r},  {16, 21, XK_y},  {17, 20, XK_t},  {18, 2, XK_1},
    {19, 3, XK_2},   {20, 4, XK_3},   {21, 5, XK_4},   {22, 7, XK_6},   {23, 6, XK_5},   {24, 13, XK_equal},
    {25, 10, XK_9},  {26, 8, XK_7},   {27, 12, XK_minus}, {28, 9, XK_8}, {29, 11, XK_0}, {30, 27, XK_bracketright},
    {31, 24, XK_o},  {32, 22, XK_u},  {33, 26, XK_bracketleft}, {34, 23, XK_i}, {35, 25, XK_p}, {36, 28, XK_Return},
    {37, 38, XK_l},  {38, 36, XK_j},  {39, 40, XK_apostrophe}, {40, 37, XK_k}, {41, 39, XK_semicolon},
    {42, 43, XK_backslash}, {43, 51, XK_comma}, {44, 53, XK_slash}, {45, 49, XK_n}, {46, 50, XK_m},
    {47, 52, XK_period}, {48, 15, XK_Tab}, {49, 57, XK_space}, {50, 41, XK_grave}, {51, 14, XK_BackSpace},
    {53, 1, XK_Escape},
    {96, 63, XK_F5}, {97, 64, XK_F6}, {98, 65, XK_F7}, {99, 61, XK_F3}, {100, 66, XK_F8}, {101, 67, XK_F9},
    {103, 87, XK_F11}, {109, 68, XK_F10}, {111, 88, XK_F12}, {118, 62, XK_F4}, {120, 60, XK_F2}, {122, 59, XK_F1},
    {123, 105, XK_Left}, {124, 106, XK_Right}, {125, 108, XK_Down}, {126, 103, XK_Up},
};

// True when at least one of the wanted keysyms is present, so a left or a right key alone is
// enough.
bool contains(const std::vector<xcb_keysym_t>& keysyms, std::initializer_list<xcb_keysym_t> wanted) {
    return std::any_of(keysyms.begin(), keysyms.end(),
                       [&](xcb_keysym_t k) { return std::find(wanted.begin(), wanted.end(), k) != wanted.end(); });
}

}  // namespace

// The span points at static data and stays valid for the life of the program.
std::span<const X11KeyRow> x11KeyTable() {
    return kRows;
}

// A code without a row gives an empty optional rather than a zero, because 0 is itself a valid
// code (the A key).
std::optional<X11KeyRow> x11Key(std::uint16_t keyCode) {
    const auto found = std::find_if(std::begin(kRows), std::end(kRows), [keyCode](const X11KeyRow& r) { return r.keyCode == keyCode; });
    if (found == std::end(kRows)) {
        return std::nullopt;
    }
    return *found;
}

// The caller supplies the keysym lookup, so this needs no connection. A keycode it finds is
// returned as it is; the range check applies only to the fallback.
std::optional<xcb_keycode_t> x11GrabKeycode(const X11KeyRow& row,
                                            const std::function<std::optional<xcb_keycode_t>(xcb_keysym_t)>& keycodeOfKeysym,
                                            xcb_keycode_t minKeycode, xcb_keycode_t maxKeycode) {
    if (const auto keycode = keycodeOfKeysym(row.keysym)) {
        return keycode;
    }
    // A layout without the Latin key (say, Cyrillic alone): the key at the same place.
    const int keycode = row.evdevCode + 8;
    // X keycodes lie 8 above evdev codes: Q is 16, so 24. The sum is kept as an int and checked
    // against the server's range before it is narrowed.
    if (keycode < minKeycode || keycode > maxKeycode) {
        return std::nullopt;
    }
    return static_cast<xcb_keycode_t>(keycode);
}

// The way back, from a pressed key to the code to store. On a French layout the key at evdev 16
// types "a", so the result is 0 (A) and not 12 (Q), whose place it has.
std::optional<std::uint16_t> hotKeyCodeOfX11Key(xcb_keycode_t keycode, xcb_keysym_t unshiftedKeysym) {
    // The table holds lowercase letters only, so XK_A (0x41) becomes XK_a (0x61).
    if (unshiftedKeysym >= XK_A && unshiftedKeysym <= XK_Z) {
        unshiftedKeysym += XK_a - XK_A;
    }
    const auto byKeysym = std::find_if(std::begin(kRows), std::end(kRows), [unshiftedKeysym](const X11KeyRow& r) {
        // Zero means that the key has no keysym; the search then goes by position.
        return unshiftedKeysym != 0 && r.keysym == unshiftedKeysym;
    });
    if (byKeysym != std::end(kRows)) {
        return byKeysym->keyCode;
    }
    const auto byPlace = std::find_if(std::begin(kRows), std::end(kRows),
                                      [keycode](const X11KeyRow& r) { return r.evdevCode + 8 == keycode; });
    if (byPlace != std::end(kRows)) {
        return byPlace->keyCode;
    }
    return std::nullopt;
}

// Shift, Lock and Control have fixed places in X, but which of Mod1 to Mod5 carries Alt, Super or
// the other locks depends on the mapping and has to be looked up.
X11ModifierMasks X11ModifierMasks::fromModifierKeysyms(const std::array<std::vector<xcb_keysym_t>, 8>& keysyms) {
    X11ModifierMasks masks;
    std::optional<std::uint16_t> alt;
    std::optional<std::uint16_t> meta;
    std::optional<std::uint16_t> super;
    std::optional<std::uint16_t> numLock;
    // Mod1 … Mod5 are indices 3 … 7.
    for (std::size_t index = 3; index < 8; ++index) {
        // Index 3 (Mod1) gives 8 and index 6 (Mod4) gives 64.
        const auto mask = static_cast<std::uint16_t>(1u << index);
        const auto& syms = keysyms[index];
        // The lowest modifier that carries the key wins; later ones do not replace it.
        if (!alt && contains(syms, {XK_Alt_L, XK_Alt_R})) {
            alt = mask;
        }
        if (!meta && contains(syms, {XK_Meta_L, XK_Meta_R})) {
            meta = mask;
        }
        if (!super && contains(syms, {XK_Super_L, XK_Super_R})) {
            super = mask;
        }
        if (!numLock && contains(syms, {XK_Num_Lock})) {
            numLock = mask;
        }
        if (!masks.scrollLock && contains(syms, {XK_Scroll_Lock})) {
            masks.scrollLock = mask;
        }
    }
    // Meta stands in only where no modifier has an Alt key. With neither, the initial value stays,
    // as it does for Super and NumLock below.
    if (alt || meta) {
        masks.alt = alt ? *alt : *meta;
    }
    if (super) {
        masks.super = *super;
    }
    if (numLock) {
        masks.numLock = *numLock;
    }
    return masks;
}

// The result uses this keyboard's bits, so the same chord may give another mask after a mapping
// change.
std::uint16_t X11ModifierMasks::fromHotKeyModifiers(HotKeyModifiers modifiers) const {
    std::uint16_t mask = 0;
    if (modifiers.contains(HotKeyModifiers::control)) {
        mask |= control;
    }
    if (modifiers.contains(HotKeyModifiers::option)) {
        mask |= alt;
    }
    if (modifiers.contains(HotKeyModifiers::shift)) {
        mask |= shift;
    }
    if (modifiers.contains(HotKeyModifiers::command)) {
        mask |= super;
    }
    return mask;
}

std::vector<std::uint16_t> X11ModifierMasks::lockCombinations() const {
    std::vector<std::uint16_t> locks;
    for (const std::uint16_t bit : {lock, numLock, scrollLock}) {
        // A zero bit is a lock key without a modifier, and two locks may share one. Either would
        // list the same combination twice.
        if (bit && std::find(locks.begin(), locks.end(), bit) == locks.end()) {
            locks.push_back(bit);
        }
    }
    std::vector<std::uint16_t> combinations;
    // Each bit of subset picks one lock. Locks 2 and 16 give 0, 2, 16 and 18; three distinct locks
    // give eight. The empty subset is included, so there is always at least the chord without
    // locks.
    for (std::uint32_t subset = 0; subset < (1u << locks.size()); ++subset) {
        std::uint16_t mask = 0;
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (subset & (1u << i)) {
                mask |= locks[i];
            }
        }
        combinations.push_back(mask);
    }
    return combinations;
}

std::uint16_t X11ModifierMasks::chordBits() const {
    // 0xff keeps the eight modifier bits and drops the pointer buttons above them. With locks 2
    // and 16 the result is 0xed.
    return static_cast<std::uint16_t>(0xff & ~(lock | numLock | scrollLock));
}

}  // namespace orbly::platform
