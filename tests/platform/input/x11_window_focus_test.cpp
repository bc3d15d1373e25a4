// The keyboard focus as the paste path reads and moves it, on an X server of the test's own
// with no window manager: two programs' windows, one with a child that holds the focus.
#include "platform/clipboard/key_poster.h"

#include "tests/platform/input/private_x_server.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orbly::platform {
namespace {

// A mapped top-level window of another client, with a child the size of it.
struct TopLevel {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t child = XCB_WINDOW_NONE;
};

class X11WindowFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing::PrivateXServer::start({});
        if (!server_) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        c_ = xcb_connect(server_->display().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c_));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    void TearDown() override {
        if (c_) {
            xcb_disconnect(c_);
        }
    }

    TopLevel make(bool mapped) {
        TopLevel made;
        made.window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, made.window, root_, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        made.child = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, made.child, made.window, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, made.child);
        if (mapped) {
            xcb_map_window(c_, made.window);
        }
        sync();
        return made;
    }
    void focus(xcb_window_t window) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        sync();
    }
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    std::unique_ptr<testing::PrivateXServer> server_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST_F(X11WindowFocusTest, ReadsWhichTopLevelHasTheKeyboardAndMovesItWithoutAWindowManager) {
    X11KeyPoster keys(server_->display());
    const TopLevel editor = make(true);
    const TopLevel other = make(true);
    const TopLevel hidden = make(false);

    // The focus on a child is its top-level window's.
    focus(editor.child);
    EXPECT_EQ(keys.focusedWindow(), std::optional<std::uint32_t>(editor.window));
    EXPECT_TRUE(keys.holdsFocus(editor.window));
    EXPECT_FALSE(keys.holdsFocus(other.window));

    // No window manager to ask: the focus is set, and read back.
    ASSERT_TRUE(keys.activateWindow(other.window));
    EXPECT_TRUE(keys.holdsFocus(other.window));
    EXPECT_FALSE(keys.holdsFocus(editor.window));

    // A window that is not on screen cannot have the keyboard, nor one that is gone.
    EXPECT_FALSE(keys.activateWindow(hidden.window));
    EXPECT_TRUE(keys.holdsFocus(other.window));
    xcb_destroy_window(c_, editor.window);
    sync();
    EXPECT_FALSE(keys.windowExists(editor.window));
    EXPECT_FALSE(keys.activateWindow(editor.window));

    // The keyboard following the pointer is nobody's window.
    focus(XCB_INPUT_FOCUS_POINTER_ROOT);
    EXPECT_EQ(keys.focusedWindow(), std::nullopt);
    EXPECT_FALSE(keys.holdsFocus(other.window));
}

}  // namespace
}  // namespace orbly::platform
