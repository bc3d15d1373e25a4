/*
 * Registers chords with X11GlobalHotKeys on a private X server, types them with xdotool and checks
 * which ids the `pressed` signal reports. A second X client plays the competitor: it holds a chord
 * to provoke a conflict, or grabs one afterwards to prove that it was released. The same kind of
 * client also changes the keyboard mapping and checks the key table. Presses arrive
 * asynchronously, so a test waits for the spy's count before it reads an id.
 */
#include "platform/input/x11_global_hot_keys.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"
#include "tests/platform/input/x_test_client.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using orbly::testing::PrivateXServer;
using orbly::testing::waitForCount;
using orbly::testing::waitUntil;
using orbly::testing::XTestClient;

const HotKeyModifiers kControlOption = HotKeyModifiers::control | HotKeyModifiers::option;

class X11GlobalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = PrivateXServer::shared();
        if (!server_) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        keys_ = std::make_unique<X11GlobalHotKeys>(server_->display());
        spy_ = std::make_unique<QSignalSpy>(keys_.get(), &GlobalHotKeys::pressed);
    }

    // The signal's first argument is the id passed to registerHotKey, not a key code.
    std::uint32_t pressedAt(qsizetype index) const { return spy_->at(index).at(0).value<std::uint32_t>(); }

    const PrivateXServer* server_ = nullptr;
    std::unique_ptr<X11GlobalHotKeys> keys_;
    std::unique_ptr<QSignalSpy> spy_;
};

// X matches a key grab against the exact modifier state, and a lock key that is on is part of that
// state. One chord therefore needs a grab for each lock combination, or it would go dead under Num
// Lock or Caps Lock.
TEST_F(X11GlobalHotKeysTest, ChordsFireTheirIdsWhicheverLockKeyIsOn) {
    ASSERT_TRUE(keys_->registerHotKey(3, {45, kControlOption}));  // ⌃⌥N
    ASSERT_TRUE(keys_->registerHotKey(1, {40, kControlOption}));  // ⌃⌥K

    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitForCount(*spy_, 1));
    EXPECT_EQ(pressedAt(0), 3u);

    // The lock key is tapped again at the end to switch it back off, so later chords start from
    // the plain state.
    ASSERT_TRUE(server_->xdotool({"key", "Num_Lock", "ctrl+alt+k", "Num_Lock"}));
    ASSERT_TRUE(waitForCount(*spy_, 2));
    EXPECT_EQ(pressedAt(1), 1u);

    ASSERT_TRUE(server_->xdotool({"key", "Caps_Lock", "ctrl+alt+n", "Caps_Lock"}));
    ASSERT_TRUE(waitForCount(*spy_, 3));
    EXPECT_EQ(pressedAt(2), 3u);
}


TEST_F(X11GlobalHotKeysTest, AChordAnotherClientHoldsIsReportedAndTheOthersStillFire) {
    XTestClient other(server_->display());
    ASSERT_TRUE(other.ok());
    const xcb_keycode_t p = other.keycodeOf(XK_p);
    // Only the variant without lock keys is taken here. That one conflict must be enough to refuse
    // the whole chord.
    ASSERT_TRUE(other.grabKey(p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    ASSERT_TRUE(keys_->registerHotKey(1, {40, kControlOption}));  // ⌃⌥K
    const auto taken = keys_->registerHotKey(2, {35, kControlOption});  // ⌃⌥P
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, InputError::Kind::chordTaken);
    EXPECT_EQ(taken.error().code, 10);  // BadAccess
    ASSERT_TRUE(keys_->registerHotKey(3, {45, kControlOption}));  // ⌃⌥N

    // All or nothing: the lock-key variants that were free are not kept either.
    EXPECT_TRUE(other.grabKey(p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    // Given back, or this variant would still block the second attempt to register id 2 below.
    other.ungrabKey(p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK);

    // The refused chord is typed first: had it fired, its id would stand ahead of 3 and 1 in the
    // spy.
    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+p", "ctrl+alt+n", "ctrl+alt+k"}));
    ASSERT_TRUE(waitForCount(*spy_, 2));
    ASSERT_EQ(spy_->count(), 2);
    EXPECT_EQ(pressedAt(0), 3u);
    EXPECT_EQ(pressedAt(1), 1u);

    // Once the other client lets go, the chord can be had.
    other.ungrabKey(p, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    ASSERT_TRUE(keys_->registerHotKey(2, {35, kControlOption}));
    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+p"}));
    ASSERT_TRUE(waitForCount(*spy_, 3));
    EXPECT_EQ(pressedAt(2), 2u);
}

TEST_F(X11GlobalHotKeysTest, ModifiersMustMatchExactly) {
    struct Case {
        const char* chord;
        HotKeyModifiers modifiers;
    };
    const Case cases[] = {
        {"ctrl+F12", HotKeyModifiers::control},
        {"alt+F12", HotKeyModifiers::option},
        {"ctrl+shift+F12", HotKeyModifiers::control | HotKeyModifiers::shift},
        {"super+F12", HotKeyModifiers::command},
        {"ctrl+alt+shift+super+F12", HotKeyModifiers{15}},
    };
    // Ids follow the table order in both loops: ctrl is 10, alt 11, ctrl+shift 12, super 13 and
    // all four 14. Every chord is registered before any is typed, so ctrl+shift+F12 answering with
    // 10 would reveal a match on part of the modifiers.
    std::uint32_t id = 10;
    for (const Case& c : cases) {
        ASSERT_TRUE(keys_->registerHotKey(id++, {111, c.modifiers})) << c.chord;
    }
    id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chord);
        spy_->clear();
        ASSERT_TRUE(server_->xdotool({"key", c.chord}));
        ASSERT_TRUE(waitForCount(*spy_, 1));
        ASSERT_EQ(spy_->count(), 1);
        EXPECT_EQ(pressedAt(0), id++);
    }
    EXPECT_EQ(keys_->modifierMasks().alt, XCB_MOD_MASK_1);
    EXPECT_EQ(keys_->modifierMasks().super, XCB_MOD_MASK_4);
    EXPECT_EQ(keys_->modifierMasks().numLock, XCB_MOD_MASK_2);
}

TEST_F(X11GlobalHotKeysTest, UnregisteringReleasesTheChord) {
    ASSERT_TRUE(keys_->registerHotKey(1, {40, kControlOption}));
    ASSERT_TRUE(keys_->registerHotKey(3, {45, kControlOption}));
    keys_->unregisterHotKey(3);
    // Re-registering an id moves it to the new chord.
    ASSERT_TRUE(keys_->registerHotKey(1, {37, kControlOption}));  // ⌃⌥L
    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+n", "ctrl+alt+k", "ctrl+alt+l"}));
    ASSERT_TRUE(waitForCount(*spy_, 1));
    // The id alone would not do: a leftover grab on ⌃⌥K would report 1 as well. The count shows
    // that only ⌃⌥L fired.
    ASSERT_EQ(spy_->count(), 1);
    EXPECT_EQ(pressedAt(0), 1u);

    // Another client can take what was released.
    XTestClient other(server_->display());
    EXPECT_TRUE(other.grabKey(other.keycodeOf(XK_n), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_TRUE(other.grabKey(other.keycodeOf(XK_k), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    // ⌃⌥L is still registered up to here, so the next grab can succeed only if this call released
    // it.
    keys_->unregisterAll();
    EXPECT_TRUE(other.grabKey(other.keycodeOf(XK_l), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

TEST_F(X11GlobalHotKeysTest, RefusesWhatItCannotGrab) {
    const auto unnamed = keys_->registerHotKey(1, {10, kControlOption});
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().kind, InputError::Kind::keyUnavailable);

    ASSERT_TRUE(keys_->registerHotKey(1, {45, kControlOption}));
    // X refuses a grab only when a different client holds it, so a repeat within one client has to
    // be caught by the class itself.
    const auto twice = keys_->registerHotKey(2, {45, kControlOption});
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().kind, InputError::Kind::duplicateChord);
    // Unknown bits of the stored byte do not make another chord.
    const auto extraBits = keys_->registerHotKey(2, {45, HotKeyModifiers{static_cast<std::uint8_t>(kControlOption.rawValue | 0x30)}});
    ASSERT_FALSE(extraBits);
    EXPECT_EQ(extraBits.error().kind, InputError::Kind::duplicateChord);

    // Construction does not report the unreachable display; the first registration does.
    X11GlobalHotKeys elsewhere(":4711");
    const auto noDisplay = elsewhere.registerHotKey(1, {45, kControlOption});
    ASSERT_FALSE(noDisplay);
    EXPECT_EQ(noDisplay.error().kind, InputError::Kind::noDisplay);
}

TEST_F(X11GlobalHotKeysTest, AKeyboardMappingChangeMovesTheGrabToTheKeyNowGivingTheKey) {
    XTestClient client(server_->display());
    ASSERT_TRUE(keys_->registerHotKey(3, {45, kControlOption}));  // ⌃⌥N
    ASSERT_TRUE(keys_->registerHotKey(1, {40, kControlOption}));  // ⌃⌥K
    // "n" onto a key below the usual one: the lowest keycode with the keysym gives it.
    const xcb_keycode_t minus = client.keycodeOf(XK_minus);
    ASSERT_LT(minus, client.keycodeOf(XK_n));
    const std::vector<xcb_keysym_t> saved = client.keysymsOf(minus);
    // Every column of the key is set to "n", so the key gives it at each shift level.
    client.setKeysyms(minus, std::vector<xcb_keysym_t>(saved.size(), XK_n));
    ASSERT_EQ(client.keycodeOf(XK_n), minus);

    // The new grab follows the mapping change asynchronously, so the chord is typed again until
    // one press gets through. EXPECT is used inside because ASSERT cannot return from a lambda
    // that yields a bool.
    const bool moved = waitUntil([&] {
        // xdotool presses the keycode that now gives "n".
        EXPECT_TRUE(server_->xdotool({"key", "ctrl+alt+n"}));
        return !spy_->isEmpty();
    });
    // Restored before the assertion, so a failure does not leave the server with a changed
    // keyboard.
    client.setKeysyms(minus, saved);
    ASSERT_TRUE(moved);
    EXPECT_EQ(pressedAt(0), 3u);
    // The others were grabbed again too.
    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+k"}));
    // The retries may have left several 3s in the spy, so the last entry is what counts.
    EXPECT_TRUE(waitUntil([&] { return pressedAt(spy_->count() - 1) == 1u; }));
}

// The keysym of every table row sits on the key of its scan code in a US layout, so the
// table's two columns agree.
TEST_F(X11GlobalHotKeysTest, TheKeyTableMatchesAUsKeyboard) {
    XTestClient client(server_->display());
    for (const X11KeyRow& row : x11KeyTable()) {
        // X keycodes lie 8 above the evdev codes: the N key is 49 in evdev and 57 in X.
        EXPECT_EQ(client.keycodeOf(row.keysym), row.evdevCode + 8) << "key code " << row.keyCode;
    }
}

}  // namespace
}  // namespace orbly::platform
