/*
 * Checks the table that ties a shortcut's stored key codes to evdev codes and X keysyms, and the
 * modifier masks that go with it. The tests work on plain values and hand-built keyboard layouts,
 * so they need no X server. The last one follows the whole path both ways: a pressed X keycode
 * becomes a stored key code, and the grab lookup on the same layout must lead back to that
 * keycode.
 */
#include "platform/input/x11_key_table.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace orbly::platform {
namespace {

TEST(X11KeyTable, HasARowForExactlyTheKeysAShortcutMayUse) {
    std::set<std::uint16_t> tableCodes;
    std::set<std::uint16_t> evdevCodes;
    std::set<xcb_keysym_t> keysyms;
    for (const X11KeyRow& row : x11KeyTable()) {
        tableCodes.insert(row.keyCode);
        evdevCodes.insert(row.evdevCode);
        keysyms.insert(row.keysym);
    }
    std::set<std::uint16_t> namedCodes;
    for (const auto& [code, name] : HotKeySpec::keyNames()) {
        namedCodes.insert(code);
    }
    EXPECT_EQ(tableCodes, namedCodes);
    // Sets drop duplicates, so a size equal to the table's means that no two rows share an evdev
    // code, and the next line shows the same for keysyms. A shared value would make the way back
    // from a pressed key ambiguous.
    EXPECT_EQ(evdevCodes.size(), x11KeyTable().size());
    EXPECT_EQ(keysyms.size(), x11KeyTable().size());
}

TEST(X11KeyTable, MapsKeysByTheirPlaceOnAnAnsiKeyboard) {
    const X11KeyRow expected[] = {
        {45, 49, XK_n},   {40, 37, XK_k},        {0, 30, XK_a},       {6, 44, XK_z},      {16, 21, XK_y},
        {29, 11, XK_0},   {49, 57, XK_space},    {36, 28, XK_Return}, {53, 1, XK_Escape}, {51, 14, XK_BackSpace},
        {50, 41, XK_grave}, {42, 43, XK_backslash}, {122, 59, XK_F1}, {111, 88, XK_F12},  {103, 87, XK_F11},
        {123, 105, XK_Left}, {126, 103, XK_Up},
    };
    for (const X11KeyRow& row : expected) {
        EXPECT_EQ(x11Key(row.keyCode), row) << row.keyCode;
    }
    EXPECT_FALSE(x11Key(10));
    EXPECT_FALSE(x11Key(117));
}

TEST(X11ModifierMasks, FindsAltSuperAndTheLockKeysInTheMapping) {
    // The index is the X modifier bit: 0 is Shift, 1 Lock, 2 Control, and 3 to 7 are Mod1 to Mod5.
    // Slot 5 stays empty here.
    std::array<std::vector<xcb_keysym_t>, 8> usual;
    usual[0] = {XK_Shift_L, XK_Shift_R};
    usual[1] = {XK_Caps_Lock};
    usual[2] = {XK_Control_L, XK_Control_R};
    usual[3] = {XK_Alt_L, XK_Meta_L, XK_Alt_R};
    usual[4] = {XK_Num_Lock};
    usual[6] = {XK_Super_L, XK_Super_R, XK_Hyper_L};
    usual[7] = {XK_ISO_Level3_Shift};
    const X11ModifierMasks standard = X11ModifierMasks::fromModifierKeysyms(usual);
    EXPECT_EQ(standard, X11ModifierMasks{});
    EXPECT_EQ(standard.scrollLock, 0);
    EXPECT_EQ(standard.lockCombinations(),
              (std::vector<std::uint16_t>{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}));

    std::array<std::vector<xcb_keysym_t>, 8> unusual;
    unusual[4] = {XK_Super_L};
    // Meta_L alone is enough to find Alt, so slot 5 makes its mask Mod3.
    unusual[5] = {XK_Meta_L};
    unusual[6] = {XK_Num_Lock};
    unusual[7] = {XK_Scroll_Lock};
    const X11ModifierMasks moved = X11ModifierMasks::fromModifierKeysyms(unusual);
    EXPECT_EQ(moved.alt, XCB_MOD_MASK_3);
    EXPECT_EQ(moved.super, XCB_MOD_MASK_2);
    EXPECT_EQ(moved.numLock, XCB_MOD_MASK_4);
    EXPECT_EQ(moved.scrollLock, XCB_MOD_MASK_5);
    const auto combinations = moved.lockCombinations();
    // Lock, Mod4 and Mod5 can each be on or off, which gives 2 * 2 * 2 = 8 masks; the set below
    // shows that none repeats.
    EXPECT_EQ(combinations.size(), 8u);
    EXPECT_EQ(std::set<std::uint16_t>(combinations.begin(), combinations.end()).size(), 8u);
    EXPECT_EQ(combinations.front(), 0);
    // The three locks are 0x02, 0x40 and 0x80, so 0x3d remains. Lock is left out although no slot
    // named Caps_Lock.
    EXPECT_EQ(moved.chordBits(), 0xff & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_4 | XCB_MOD_MASK_5));
}

TEST(X11ModifierMasks, MapsTheStoredModifierBits) {
    const X11ModifierMasks masks;
    struct Case {
        std::uint8_t raw;
        std::uint16_t expected;
    };
    // Each stored bit maps on its own and the results are joined: 3 is 1 + 2, so Control (0x04)
    // and Mod1 (0x08) give 0x0c. The upper four bits add nothing.
    const Case cases[] = {
        {1, XCB_MOD_MASK_CONTROL},
        {2, XCB_MOD_MASK_1},
        {4, XCB_MOD_MASK_SHIFT},
        {8, XCB_MOD_MASK_4},
        {3, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        {15, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4},
        {0xf0, 0},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print a number; a std::uint8_t would print as a character.
        EXPECT_EQ(masks.fromHotKeyModifiers(HotKeyModifiers{c.raw}), c.expected) << int(c.raw);
    }
}

// A pressed key records the key code whose grab takes that same key, on any layout: the
// letter it types when the layout has it, else its place.
TEST(X11KeyTable, APressedKeyRecordsTheKeyItsGrabTakes) {
    // X keycode → keysyms by level.
    using Layout = std::map<xcb_keycode_t, std::vector<xcb_keysym_t>>;
    Layout azerty;
    for (const X11KeyRow& row : x11KeyTable()) {
        // An X keycode is the evdev code plus 8: Y has evdev code 21 and so sits at 29. The loop
        // lays out the table's own keys first, and the lines below replace the places that differ.
        azerty[static_cast<xcb_keycode_t>(row.evdevCode + 8)] = {row.keysym};
    }
    azerty[24] = {XK_a, XK_A};              // Q's place types a
    azerty[38] = {XK_q, XK_Q};              // A's place types q
    azerty[25] = {XK_z, XK_Z};              // W's place types z
    azerty[52] = {XK_w, XK_W};              // Z's place types w
    azerty[47] = {XK_m, XK_M};              // the semicolon's place types m
    azerty[58] = {XK_comma, XK_question};   // M's place types a comma
    azerty[59] = {XK_semicolon, XK_period}; // the comma's place
    azerty[10] = {XK_ampersand, XK_1};      // digits on the shifted level
    azerty[11] = {XK_eacute, XK_2};
    Layout cyrillic;
    cyrillic[24] = {XK_Cyrillic_shorti, XK_Cyrillic_SHORTI};
    cyrillic[38] = {XK_Cyrillic_ef, XK_Cyrillic_EF};

    const struct {
        const char* what;
        const Layout* layout;
        xcb_keycode_t pressed;
        std::optional<std::uint16_t> keyCode;
    } cases[] = {
        {"Q's place on AZERTY is A", &azerty, 24, 0},
        {"A's place on AZERTY is Q", &azerty, 38, 12},
        {"the semicolon's place is M", &azerty, 47, 46},
        {"M's place is the comma", &azerty, 58, 43},
        {"a digit key by its place", &azerty, 10, 18},
        {"é by its place", &azerty, 11, 19},
        {"Cyrillic й by its place", &cyrillic, 24, 12},
        {"a key no shortcut uses", &azerty, 191, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto levels = c.layout->find(c.pressed);
        // A keycode the layout lacks reads as keysym 0, as 191 does, so only its place could still
        // name a key.
        const xcb_keysym_t unshifted = levels == c.layout->end() ? 0 : levels->second.front();
        const auto keyCode = hotKeyCodeOfX11Key(c.pressed, unshifted);
        EXPECT_EQ(keyCode, c.keyCode) << c.what;
        if (!keyCode) {
            continue;
        }
        // The grab's own lookup in the same layout finds the pressed key.
        const auto keycodeOf = [&](xcb_keysym_t keysym) -> std::optional<xcb_keycode_t> {
            // Searches every level, so XK_1 is found at keycode 10 although it needs Shift there.
            // The Cyrillic layout has no XK_q, so the grab must fall back to the place: 16 + 8 =
            // 24.
            for (const auto& [keycode, syms] : *c.layout) {
                if (std::find(syms.begin(), syms.end(), keysym) != syms.end()) {
                    return keycode;
                }
            }
            return std::nullopt;
        };
        EXPECT_EQ(x11GrabKeycode(*x11Key(*keyCode), keycodeOf, 8, 255), c.pressed) << c.what;
    }
    // An upper-case first level reads as its letter; a place beyond the server's keycodes
    // grabs nothing.
    EXPECT_EQ(hotKeyCodeOfX11Key(38, XK_A), 0);
    // The Up key has evdev code 103, so its place is keycode 111, above the limit of 100 given
    // here.
    EXPECT_FALSE(x11GrabKeycode(*x11Key(126), [](xcb_keysym_t) { return std::nullopt; }, 8, 100));
}

}  // namespace
}  // namespace orbly::platform
