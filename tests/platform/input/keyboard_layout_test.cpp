#include "platform/input/keyboard_layout.h"

#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x_test_client.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

// The layout is read afresh for each key: swapping the letters of two keys, as switching
// to AZERTY does, changes what those keys record.
TEST(X11KeyboardLayout, ReadsTheServersLayoutAsItIsNow) {
    const auto* server = orbly::testing::PrivateXServer::shared();
    if (!server) {
        GTEST_SKIP() << "Xvfb cannot start here";
    }
    orbly::testing::XTestClient client(server->display());
    X11KeyboardLayout layout(server->display());
    const xcb_keycode_t qPlace = client.keycodeOf(XK_q);
    const xcb_keycode_t aPlace = client.keycodeOf(XK_a);
    EXPECT_EQ(layout.hotKeyCode(qPlace), 12);
    EXPECT_EQ(layout.hotKeyCode(aPlace), 0);

    const auto q = client.keysymsOf(qPlace);
    const auto a = client.keysymsOf(aPlace);
    client.setKeysyms(qPlace, a);
    client.setKeysyms(aPlace, q);
    const auto onQ = layout.hotKeyCode(qPlace);
    const auto onA = layout.hotKeyCode(aPlace);
    client.setKeysyms(qPlace, q);
    client.setKeysyms(aPlace, a);
    EXPECT_EQ(onQ, 0);
    EXPECT_EQ(onA, 12);
    EXPECT_FALSE(layout.hotKeyCode(0));
}

TEST(FakeKeyboardLayout, ReadsItsTableThroughTheSameConversion) {
    FakeKeyboardLayout layout;
    layout.unshiftedKeysyms = FakeKeyboardLayout::usLayout();
    EXPECT_EQ(layout.hotKeyCode(57), 45);  // N
    layout.unshiftedKeysyms[57] = XK_Cyrillic_te;
    EXPECT_EQ(layout.hotKeyCode(57), 45);  // by its place
    EXPECT_FALSE(layout.hotKeyCode(191));
}

}  // namespace
}  // namespace orbly::platform
