/*
 * Runs X11KeyEventTap on a private X server and checks the modifier flags and key presses it
 * reports while other clients type. Events reach two spies, one for flag changes and one for
 * ordinary keys, both carrying the flags first and a time second; currentFlags() instead asks for
 * the keyboard's present state. Several tests put X11GlobalHotKeys beside the tap, to show that a
 * grab does not hide keys from it, and use the tap's repeated key presses as proof that a hot key
 * was really held. Keys belong to the server rather than to a test, so each press needs its
 * release.
 */
#include "platform/input/x11_key_event_tap.h"

#include "kit/notch/hot_key_map.h"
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

class X11KeyEventTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = PrivateXServer::shared();
        if (!server_) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        tap_ = std::make_unique<X11KeyEventTap>(server_->display());
        const auto started = tap_->start();
        ASSERT_TRUE(started.has_value()) << started.error().description().toStdString();
        // The spies are attached after a successful start, so they record only what happens from
        // then on.
        flags_ = std::make_unique<QSignalSpy>(tap_.get(), &KeyEventTap::flagsChanged);
        keys_ = std::make_unique<QSignalSpy>(tap_.get(), &KeyEventTap::keyDown);
    }

    // Serves both spies, since flagsChanged and keyDown pass the flags as argument 0 and the time
    // as argument 1.
    static ModifierFlags flagsAt(const QSignalSpy& spy, qsizetype index) {
        return spy.at(index).at(0).value<ModifierFlags>();
    }
    static double timeAt(const QSignalSpy& spy, qsizetype index) { return spy.at(index).at(1).toDouble(); }

    const PrivateXServer* server_ = nullptr;
    std::unique_ptr<X11KeyEventTap> tap_;
    std::unique_ptr<QSignalSpy> flags_;
    std::unique_ptr<QSignalSpy> keys_;
};

TEST_F(X11KeyEventTapTest, EachModifierKeyChangesItsFlags) {
    struct Case {
        const char* name;
        xcb_keysym_t keysym;
        ModifierFlags flags;
    };
    // Left and right are told apart only for option. ISO_Level3_Shift, the AltGr key of many
    // layouts, counts as the right option key.
    const Case cases[] = {
        {"Control_L", XK_Control_L, ModifierFlags::control},
        {"Control_R", XK_Control_R, ModifierFlags::control},
        {"Shift_R", XK_Shift_R, ModifierFlags::shift},
        {"Alt_L", XK_Alt_L, ModifierFlags::option | ModifierFlags::leftOption},
        {"Alt_R", XK_Alt_R, ModifierFlags::option | ModifierFlags::rightOption},
        {"Super_L", XK_Super_L, ModifierFlags::command},
        {"ISO_Level3_Shift", XK_ISO_Level3_Shift, ModifierFlags::option | ModifierFlags::rightOption},
    };
    XTestClient client(server_->display());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags_->clear();
        client.pressKey(c.keysym);
        client.releaseKey(c.keysym);
        // One change for the press and one for the release, which must bring the flags back to
        // none.
        ASSERT_TRUE(waitForCount(*flags_, 2));
        EXPECT_EQ(flagsAt(*flags_, 0), c.flags);
        EXPECT_EQ(flagsAt(*flags_, 1), ModifierFlags{});
        EXPECT_LE(timeAt(*flags_, 0), timeAt(*flags_, 1));
    }
    // Modifier keys are reported as flag changes alone, never as key presses.
    EXPECT_EQ(keys_->count(), 0);
}

TEST_F(X11KeyEventTapTest, HoldingTwoModifiersAndTypingReportsThemAll) {
    XTestClient client(server_->display());
    client.pressKey(XK_Alt_R);
    client.pressKey(XK_Alt_L);
    client.pressKey(XK_a);
    client.releaseKey(XK_a);
    client.releaseKey(XK_Alt_R);
    client.releaseKey(XK_Alt_L);
    ASSERT_TRUE(waitForCount(*flags_, 4));
    ASSERT_TRUE(waitForCount(*keys_, 1));
    // The flags are the whole set after each change: right, right and left, left, none. Releasing
    // the right key leaves `option` set because the left one is still down.
    EXPECT_EQ(flagsAt(*flags_, 0), ModifierFlags::option | ModifierFlags::rightOption);
    EXPECT_EQ(flagsAt(*flags_, 1), ModifierFlags::option | ModifierFlags::rightOption | ModifierFlags::leftOption);
    EXPECT_EQ(flagsAt(*flags_, 2), ModifierFlags::option | ModifierFlags::leftOption);
    EXPECT_EQ(flagsAt(*flags_, 3), ModifierFlags{});
    EXPECT_EQ(flagsAt(*keys_, 0), ModifierFlags::option | ModifierFlags::rightOption | ModifierFlags::leftOption);
    // The letter falls between the second modifier's press and the first release. Equal times are
    // allowed, because events in quick succession can carry the same one.
    EXPECT_GE(timeAt(*keys_, 0), timeAt(*flags_, 1));
    EXPECT_LE(timeAt(*keys_, 0), timeAt(*flags_, 2));
}

TEST_F(X11KeyEventTapTest, TwoQuickControlTapsMakeADoubleTap) {
    ASSERT_TRUE(server_->xdotool({"key", "--delay", "40", "Control_L", "Control_L"}));
    ASSERT_TRUE(waitForCount(*flags_, 4));
    DoubleTapDetector detector(0.35, 0.3);
    std::vector<bool> results;
    // The four changes are control down, up, down, up. The detector answers true on the last
    // alone, so a double tap completes when the key is let go the second time.
    for (qsizetype i = 0; i < 4; ++i) {
        const ModifierFlags flags = flagsAt(*flags_, i);
        const bool interrupted = flags.intersects(ModifierFlags::shift | ModifierFlags::option | ModifierFlags::command |
                                                  ModifierFlags::function);
        results.push_back(detector.handle(flags.contains(ModifierFlags::control), interrupted, timeAt(*flags_, i)));
    }
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));
}

TEST_F(X11KeyEventTapTest, ListensWithoutTakingKeysFromAGrabbingClient) {
    X11GlobalHotKeys hotKeys(server_->display());
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
    ASSERT_TRUE(hotKeys.registerHotKey(3, {45, kControlOption}));
    ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitForCount(pressed, 1));
    // A key grab directs the ordinary key events to the grabbing client, yet the tap has to see
    // the same press. xdotool's "alt" is the left Alt key, hence leftOption.
    ASSERT_TRUE(waitForCount(*keys_, 1));
    EXPECT_EQ(flagsAt(*keys_, 0), ModifierFlags::control | ModifierFlags::option | ModifierFlags::leftOption);
}

// The server repeats a held key after its delay; the hot key must not fire again.
TEST_F(X11KeyEventTapTest, AHeldHotKeyPressesOnceThroughKeyRepeat) {
    X11GlobalHotKeys hotKeys(server_->display());
    QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
    ASSERT_TRUE(hotKeys.registerHotKey(3, {45, kControlOption}));
    ASSERT_TRUE(hotKeys.registerHotKey(1, {40, kControlOption}));
    ASSERT_TRUE(server_->xdotool({"keydown", "ctrl+alt+n"}));
    // The tap does report repeats, so four presses of one held key show that the server is
    // repeating. The result is asserted only after the keys are up, or a failure would leave them
    // held for the next test.
    const bool repeated = waitUntil([&] { return keys_->count() >= 4; });
    ASSERT_TRUE(server_->xdotool({"keyup", "n"}));
    // Control and Alt are still down, so this is ⌃⌥K. Its id marks the end of the stream: once 1
    // has arrived, any repeat of 3 would already be in the spy, and a count of 2 rules that out.
    ASSERT_TRUE(server_->xdotool({"key", "k"}));
    ASSERT_TRUE(server_->xdotool({"keyup", "ctrl", "alt"}));
    ASSERT_TRUE(repeated) << "the server did not repeat the held key";
    ASSERT_TRUE(waitUntil([&] { return !pressed.isEmpty() && pressed.last().at(0).value<std::uint32_t>() == 1; }));
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed.at(0).at(0).value<std::uint32_t>(), 3u);
}

// Repeats of a held chord come as presses alone (detectable auto-repeat) or as a release
// and a press with the same time (the server's own): either way one press and one release
// per hold, also when the modifiers are let go before the key.
TEST_F(X11KeyEventTapTest, AHeldChordPressesAndReleasesOnceWhicheverWayTheServerRepeats) {
    // Each pass has its own hot key object. The first one's grabs must be gone when it is
    // destroyed, or registering the same chords on the second pass would fail.
    for (const bool detectable : {true, false}) {
        SCOPED_TRACE(detectable ? "detectable auto-repeat" : "the server's repeats");
        X11GlobalHotKeys hotKeys(server_->display());
        hotKeys.setDetectableAutoRepeat(detectable);
        QSignalSpy pressed(&hotKeys, &GlobalHotKeys::pressed);
        QSignalSpy released(&hotKeys, &GlobalHotKeys::released);
        const auto ids = [](const QSignalSpy& spy) {
            std::vector<std::uint32_t> list;
            for (const QList<QVariant>& arguments : spy) {
                list.push_back(arguments.at(0).value<std::uint32_t>());
            }
            return list;
        };
        ASSERT_TRUE(hotKeys.registerHotKey(3, {45, kControlOption}));  // ⌃⌥N
        ASSERT_TRUE(hotKeys.registerHotKey(1, {40, kControlOption}));  // ⌃⌥K
        // Emptied so that the count of four below comes from this hold and not from the previous
        // pass.
        keys_->clear();

        ASSERT_TRUE(server_->xdotool({"keydown", "ctrl+alt+n"}));
        const bool repeated = waitUntil([&] { return keys_->count() >= 4; });
        ASSERT_TRUE(server_->xdotool({"keyup", "n"}));
        ASSERT_TRUE(repeated) << "the server did not repeat the held key";
        ASSERT_TRUE(waitForCount(released, 1));
        EXPECT_EQ(ids(pressed), std::vector<std::uint32_t>{3});
        EXPECT_EQ(ids(released), std::vector<std::uint32_t>{3});

        // The modifiers go up first: the key's release still ends the hold.
        keys_->clear();
        // Only "n" was released above, so with Control and Alt still down this key alone makes
        // ⌃⌥K.
        ASSERT_TRUE(server_->xdotool({"keydown", "k"}));
        const bool repeatedAgain = waitUntil([&] { return keys_->count() >= 4; });
        ASSERT_TRUE(server_->xdotool({"keyup", "ctrl", "alt"}));
        ASSERT_TRUE(server_->xdotool({"keyup", "k"}));
        ASSERT_TRUE(repeatedAgain);
        ASSERT_TRUE(waitForCount(released, 2));
        // A chord typed after it is a press and release of its own.
        ASSERT_TRUE(server_->xdotool({"key", "ctrl+alt+n"}));
        ASSERT_TRUE(waitForCount(released, 3));
        // Three holds give three entries in each list, however many repeats the server sent: ⌃⌥N,
        // ⌃⌥K, then ⌃⌥N again. A repeat taken for a new press would show as a doubled id.
        EXPECT_EQ(ids(pressed), (std::vector<std::uint32_t>{3, 1, 3}));
        EXPECT_EQ(ids(released), (std::vector<std::uint32_t>{3, 1, 3}));
    }
}

TEST_F(X11KeyEventTapTest, StopsAndStartsAgain) {
    tap_->stop();
    EXPECT_FALSE(tap_->isRunning());
    ASSERT_TRUE(tap_->start().has_value());
    // Starting a tap that already runs succeeds as well.
    ASSERT_TRUE(tap_->start().has_value());
    ASSERT_TRUE(server_->xdotool({"key", "b"}));
    ASSERT_TRUE(waitForCount(*keys_, 1));
    EXPECT_EQ(flagsAt(*keys_, 0), ModifierFlags{});
}

// The keyboard is asked, not the events: keys pressed while the tap was stopped count too.
TEST_F(X11KeyEventTapTest, CurrentFlagsAreTheKeysDownNowRunningOrNot) {
    struct Case {
        const char* name;
        std::vector<xcb_keysym_t> keys;
        ModifierFlags flags;
    };
    const Case cases[] = {
        {"nothing", {}, ModifierFlags{}},
        {"right Alt", {XK_Alt_R}, ModifierFlags::option | ModifierFlags::rightOption},
        {"left Alt and right Control", {XK_Alt_L, XK_Control_R},
         ModifierFlags::option | ModifierFlags::leftOption | ModifierFlags::control},
        {"Shift, Super and a letter", {XK_Shift_L, XK_Super_L, XK_a}, ModifierFlags::shift | ModifierFlags::command},
    };
    XTestClient client(server_->display());
    // The running pass comes first because stop() is not undone; the final check relies on the tap
    // still being stopped.
    for (const bool running : {true, false}) {
        if (!running) {
            tap_->stop();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (running ? ", running" : ", stopped"));
            for (const xcb_keysym_t key : c.keys) {
                client.pressKey(key);
            }
            std::optional<ModifierFlags> flags;
            // Presses come over another connection and may not have landed at the first question,
            // so it is repeated until the flags fit. The wait's own result is not needed, since
            // the last flags read are compared below.
            waitUntil([&] {
                flags = tap_->currentFlags();
                return flags == c.flags;
            });
            // Released before the assertions, so that a failing case leaves no key down for the
            // next one.
            for (const xcb_keysym_t key : c.keys) {
                client.releaseKey(key);
            }
            ASSERT_TRUE(flags);
            EXPECT_EQ(flags->rawValue, c.flags.rawValue);
        }
    }
    EXPECT_FALSE(tap_->isRunning()) << "asking does not start the tap";
    // With no display the answer is empty, which differs from a set of flags with none raised.
    EXPECT_FALSE(X11KeyEventTap(":4711").currentFlags());
}

TEST_F(X11KeyEventTapTest, TheFunctionKeyIsUnavailableAndABadDisplayFails) {
    // The result is an error that says why the function key cannot be had, so a value here means
    // "unavailable".
    const auto fn = tap_->functionKeyUnavailable();
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn->kind, InputError::Kind::functionKeyUnavailable);
    EXPECT_FALSE(fn->description().isEmpty());

    X11KeyEventTap elsewhere(":4711");
    const auto started = elsewhere.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind, InputError::Kind::noDisplay);
    EXPECT_FALSE(elsewhere.isRunning());
}

}  // namespace
}  // namespace orbly::platform
