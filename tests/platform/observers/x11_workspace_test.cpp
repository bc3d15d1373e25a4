/*
 * Shows windows on the X display from one connection and checks what the workspace observer
 * reports about them. Everything passes through the X server: Desktop writes window properties and
 * the root's active window, and X11Workspace turns them into a front application, a window list
 * and an activation signal. Each change of the active window is followed by sync() and then a wait
 * in the event loop, as the observer learns of it asynchronously. Without a display the test is
 * skipped.
 */
#include "platform/observers/x11_workspace.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace orbly::platform {
namespace {

// A client of our own that shows app windows as a desktop app and a window manager
// would: process id, state, and the root's active window.
class Desktop {
public:
    // A null name makes xcb use $DISPLAY. On failure screen_ stays null, which is what ok() tests;
    // the other methods need a screen or a working connection, so ok() comes first.
    Desktop() : c_(xcb_connect(nullptr, nullptr)) {
        if (!xcb_connection_has_error(c_)) {
            screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        }
    }
    ~Desktop() {
        if (ok()) {
            // A property on the root outlives the client that wrote it. Left alone, it would go on
            // naming a window that the disconnect destroys.
            setActive(XCB_WINDOW_NONE);
            // Handled before the disconnect, which would drop it on a busy server.
            sync();
        }
        // xcb_connect returns an object even when it fails, so this is due whether or not ok()
        // holds.
        xcb_disconnect(c_);
    }
    bool ok() const { return screen_ != nullptr; }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        // A failed request gives no reply, and the atom is then 0, which is XCB_ATOM_NONE. The
        // reply is the caller's to free.
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    // No process id: the window does not name its process, as Tk's do.
    xcb_window_t window(int x, int y, int w, int h, std::vector<const char*> states, std::optional<std::uint32_t> pid) {
        const xcb_window_t win = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, screen_->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, 0, nullptr);
        if (pid) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &*pid);
        }
        // WM_CLASS holds two strings, the instance and then the class, each ended by a null.
        // sizeof counts the literal's own last null too: 8 + 8 = 16 bytes.
        const char wmClass[] = "spotify\0Spotify";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(wmClass),
                            wmClass);
        std::vector<xcb_atom_t> atoms;
        for (const char* s : states) {
            atoms.push_back(atom(s));
        }
        // Without states this writes an empty list, not a missing property. It is set before the
        // window is mapped, so the state is there when the window appears.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            std::uint32_t(atoms.size()), atoms.data());
        xcb_map_window(c_, win);
        xcb_flush(c_);
        return win;
    }
    void setActive(xcb_window_t win) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                            1, &win);
        xcb_flush(c_);
    }
    // The server handles a connection's requests in order, so the reply to this one shows that
    // those sent before it have been handled.
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
};

TEST(X11Workspace, TheFrontAppAndItsFullScreenWindow) {
    Desktop desktop;
    if (!desktop.ok()) {
        GTEST_SKIP() << "no X display";
    }
    X11Workspace workspace;
    ASSERT_TRUE(workspace.start());
    QSignalSpy activated(&workspace, &Workspace::didActivateApplication);

    // This window is never made active; it is the plain one to compare with the full-screen one in
    // the window list.
    desktop.window(10, 20, 300, 200, {}, 1111);
    const xcb_window_t full = desktop.window(0, 0, 640, 480, {"_NET_WM_STATE_FULLSCREEN"}, 2222);
    desktop.setActive(full);
    desktop.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() > 0; }, 5000));

    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, 2222);
    EXPECT_EQ(front->window, full);
    EXPECT_EQ(front->identity.windowClass, QStringLiteral("Spotify"));
    EXPECT_EQ(front->identity.bundleID, QStringLiteral("com.spotify.client"));

    const auto windows = workspace.windowList();
    ASSERT_TRUE(windows);
    std::optional<WindowInfo> fullInfo, plainInfo;
    for (const WindowInfo& w : *windows) {
        // The display may hold windows of other programs, so the two are picked out by the process
        // ids given to them above.
        if (w.snapshot.ownerPID == 2222) {
            fullInfo = w;
        } else if (w.snapshot.ownerPID == 1111) {
            plainInfo = w;
        }
    }
    ASSERT_TRUE(fullInfo && plainInfo);
    EXPECT_TRUE(fullInfo->fullScreen);
    EXPECT_FALSE(plainInfo->fullScreen);
    EXPECT_EQ(plainInfo->snapshot.bounds.width, 300);
    EXPECT_EQ(plainInfo->snapshot.bounds.height, 200);
    EXPECT_EQ(plainInfo->snapshot.layer, 0);
    EXPECT_EQ(plainInfo->snapshot.alpha, 1.0);

    // A window that names no process is still the front, by its window.
    const xcb_window_t anonymous = desktop.window(40, 40, 200, 100, {}, std::nullopt);
    // Taken before the change, so that an earlier activation cannot end the wait below.
    const int seen = activated.count();
    desktop.setActive(anonymous);
    desktop.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() > seen; }, 5000));
    const auto untagged = workspace.frontmostApplication();
    ASSERT_TRUE(untagged);
    EXPECT_FALSE(untagged->pid);
    EXPECT_EQ(untagged->window, anonymous);

    workspace.stop();
    // The root still names the last window here, so the empty answer comes from stop() and not
    // from the desktop.
    EXPECT_FALSE(workspace.frontmostApplication());
}

}  // namespace
}  // namespace orbly::platform
