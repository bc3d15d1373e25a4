#include "platform/panel/focus_return.h"
#include "platform/panel/stacking_guard.h"
#include "platform/panel/x11_selection_owner.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/platform/input/x11_wait.h"

#include <QSignalSpy>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orbly::platform {
namespace {

using testing::PrivateXServer;
using testing::waitUntil;

// Another program on the private X server: its windows, the focus, a selection, and
// (when asked) the part of a window manager that takes _NET_ACTIVE_WINDOW requests.
class Client {
public:
    explicit Client(const QByteArray& display) : c_(xcb_connect(display.constData(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~Client() { xcb_disconnect(c_); }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    xcb_window_t root() const { return screen_->root; }
    xcb_window_t window(int x, int y, int w, int h, bool overrideRedirect = false,
                        std::vector<const char*> states = {}) {
        const xcb_window_t win = xcb_generate_id(c_);
        const std::uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, screen_->root, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        std::vector<xcb_atom_t> atoms;
        for (const char* s : states) {
            atoms.push_back(atom(s));
        }
        if (!atoms.empty()) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                                std::uint32_t(atoms.size()), atoms.data());
        }
        xcb_map_window(c_, win);
        sync();
        return win;
    }
    void destroy(xcb_window_t win) {
        xcb_destroy_window(c_, win);
        sync();
    }
    void focus(xcb_window_t win, xcb_timestamp_t time = XCB_CURRENT_TIME) {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, win, time);
        sync();
    }
    // The server's time now, as an event's time stamp: a property change on a window of
    // this client's.
    xcb_timestamp_t now(xcb_window_t own) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, own, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t property = atom("TEST_CLOCK");
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, own, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(c_);
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
            const bool ours = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == own &&
                              notify->atom == property;
            const xcb_timestamp_t time = notify->time;
            free(e);
            if (ours) {
                return time;
            }
        }
        return XCB_CURRENT_TIME;
    }
    xcb_window_t focused() {
        auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = r ? r->focus : 0;
        free(r);
        return w;
    }
    // The root's children, bottom to top.
    std::vector<xcb_window_t> stacking() {
        auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
        std::vector<xcb_window_t> children(xcb_query_tree_children(r),
                                           xcb_query_tree_children(r) + xcb_query_tree_children_length(r));
        free(r);
        return children;
    }
    void setWindowProperty(xcb_window_t on, const char* name, xcb_window_t value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom(name), XCB_ATOM_WINDOW, 32, 1, &value);
        sync();
    }
    // Claims to be an EWMH window manager that honours _NET_ACTIVE_WINDOW, and listens
    // for the requests sent to the root.
    void actAsWindowManager() {
        const xcb_window_t check = window(-10, -10, 1, 1, true);
        setWindowProperty(root(), "_NET_SUPPORTING_WM_CHECK", check);
        setWindowProperty(check, "_NET_SUPPORTING_WM_CHECK", check);
        const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                            &supported);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(c_, root(), XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    struct Activation {
        xcb_window_t window;
        std::uint32_t source;
        xcb_timestamp_t time;
    };
    // The _NET_ACTIVE_WINDOW requests received so far.
    std::vector<Activation> activationRequests() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == atom("_NET_ACTIVE_WINDOW")) {
                    requests_.push_back({m->window, m->data.data32[0], m->data.data32[1]});
                }
            }
            free(e);
        }
        return requests_;
    }
    void takeSelection(xcb_window_t owner, const char* selection) {
        xcb_set_selection_owner(c_, owner, atom(selection), XCB_CURRENT_TIME);
        sync();
    }
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    std::vector<Activation> requests_;
};

const PrivateXServer* server() {
    return PrivateXServer::shared();
}

TEST(X11SelectionOwner, FollowsTheCompositingManagerComingAndGoing) {
    if (!server()) {
        GTEST_SKIP() << "no Xvfb";
    }
    X11SelectionOwner compositor("_NET_WM_CM_S%1", server()->display());
    ASSERT_TRUE(compositor.start());
    EXPECT_FALSE(compositor.owned());
    QSignalSpy changes(&compositor, &X11SelectionOwner::ownedChanged);

    auto manager = std::make_unique<Client>(server()->display());
    const xcb_window_t owner = manager->window(-10, -10, 1, 1, true);
    manager->takeSelection(owner, "_NET_WM_CM_S0");
    ASSERT_TRUE(waitUntil([&] { return compositor.owned(); }));
    // The manager going away (here: its whole connection) frees the selection.
    manager.reset();
    ASSERT_TRUE(waitUntil([&] { return !compositor.owned(); }));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

TEST(FocusHandBack, GoesBackToTheRightPlace) {
    using K = FocusHandBack::Kind;
    constexpr std::uint32_t panel = 0x500, editor = 0x700, editorChild = 0x701, other = 0x900;
    struct Case {
        const char* what;
        FocusMemory now;
        FocusMemory memory;
        bool activeViewable, focusedViewable, windowManager;
        FocusHandBack expected;
    };
    const Case cases[] = {
        {"no window manager", {panel, 0}, {editorChild, 0}, false, true, false, {K::focus, editorChild}},
        {"the user focused another window", {other, 0}, {editor, editor}, true, true, true, {K::keep, 0}},
        {"the manager dropped the active window", {panel, 0}, {editorChild, editor}, true, true, true,
         {K::activate, editor}},
        {"the manager still counts it active", {panel, editor}, {editorChild, editor}, true, true, true,
         {K::focus, editorChild}},
        {"the window went away", {panel, 0}, {editor, editor}, false, false, true, {K::pointerRoot, 0}},
        {"nothing had the focus", {panel, 0}, {XCB_INPUT_FOCUS_POINTER_ROOT, 0}, false, false, false,
         {K::pointerRoot, 0}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(FocusHandBack::decide(k.now, panel, k.memory, k.activeViewable, k.focusedViewable, k.windowManager),
                  k.expected)
            << k.what;
    }
}

class X11FocusReturnTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server()) {
            GTEST_SKIP() << "no Xvfb";
        }
        desktop = std::make_unique<Client>(server()->display());
        app = std::make_unique<Client>(server()->display());
        editor = desktop->window(0, 300, 400, 300);
        panel = app->window(100, 0, 400, 100, true);
    }

    std::unique_ptr<Client> desktop;
    std::unique_ptr<Client> app;
    xcb_window_t editor = 0;
    xcb_window_t panel = 0;
};

TEST_F(X11FocusReturnTest, WithoutAWindowManagerTheFocusIsSetBackDirectly) {
    X11FocusReturn focus(server()->display());
    desktop->focus(editor);
    focus.take(panel);
    EXPECT_EQ(desktop->focused(), panel);
    // Taken again while it has the keyboard: the editor stays remembered.
    focus.take(panel);
    EXPECT_EQ(focus.giveBack(panel), (FocusHandBack{FocusHandBack::Kind::focus, editor}));
    EXPECT_EQ(desktop->focused(), editor);

    // The user focused another window meanwhile: it keeps the keyboard.
    const xcb_window_t other = desktop->window(500, 300, 200, 200);
    desktop->focus(editor);
    focus.take(panel);
    desktop->focus(other);
    EXPECT_EQ(focus.giveBack(panel).kind, FocusHandBack::Kind::keep);
    EXPECT_EQ(desktop->focused(), other);

    // The window that had it is gone: the keyboard follows the pointer.
    desktop->focus(other);
    focus.take(panel);
    desktop->destroy(other);
    app->focus(panel);
    EXPECT_EQ(focus.giveBack(panel).kind, FocusHandBack::Kind::pointerRoot);
    EXPECT_EQ(desktop->focused(), xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT));
}

// A click into another window while the panel is open: the window manager focuses that
// window with the click's time, and its request may reach the server after the app, which
// saw the same click close the panel, gave the keyboard back. The clicked window wins.
TEST_F(X11FocusReturnTest, AClickMadeWhileOpenWinsOverTheHandBack) {
    X11FocusReturn focus(server()->display());
    const xcb_window_t clicked = desktop->window(500, 300, 200, 200);
    desktop->focus(editor);
    focus.take(panel);
    ASSERT_EQ(desktop->focused(), panel);
    const xcb_timestamp_t click = desktop->now(clicked);
    // The hand back comes at a later millisecond, as it does on a loaded machine.
    while (desktop->now(clicked) == click) {
    }
    EXPECT_EQ(focus.giveBack(panel), (FocusHandBack{FocusHandBack::Kind::focus, editor}));
    EXPECT_EQ(desktop->focused(), editor);
    desktop->focus(clicked, click);
    EXPECT_EQ(desktop->focused(), clicked);

    // The app moved the focus inside the panel after taking it (a popup closed, say): the
    // hand back still moves it.
    desktop->focus(editor);
    focus.take(panel);
    app->focus(panel, app->now(panel));
    EXPECT_EQ(focus.giveBack(panel), (FocusHandBack{FocusHandBack::Kind::focus, editor}));
    EXPECT_EQ(desktop->focused(), editor);
}

// A press into another window closed the panel: the manager handles the press itself, and
// a request to activate the old window, taken up after it, would undo what it did.
TEST_F(X11FocusReturnTest, AfterAPressElsewhereTheWindowManagerIsNotAsked) {
    desktop->actAsWindowManager();
    desktop->setWindowProperty(desktop->root(), "_NET_ACTIVE_WINDOW", editor);
    desktop->focus(editor);
    const xcb_window_t clicked = desktop->window(500, 300, 200, 200);
    X11FocusReturn focus(server()->display());
    focus.take(panel);
    desktop->setWindowProperty(desktop->root(), "_NET_ACTIVE_WINDOW", XCB_WINDOW_NONE);
    const xcb_timestamp_t click = desktop->now(clicked);
    while (desktop->now(clicked) == click) {
    }
    EXPECT_EQ(focus.giveBack(panel, true), (FocusHandBack{FocusHandBack::Kind::focus, editor}));
    desktop->sync();
    EXPECT_TRUE(desktop->activationRequests().empty());
    desktop->focus(clicked, click);
    EXPECT_EQ(desktop->focused(), clicked);
    desktop->setWindowProperty(desktop->root(), "_NET_SUPPORTING_WM_CHECK", XCB_WINDOW_NONE);
}

TEST_F(X11FocusReturnTest, AWindowManagerIsAskedAsAPager) {
    desktop->actAsWindowManager();
    desktop->setWindowProperty(desktop->root(), "_NET_ACTIVE_WINDOW", editor);
    desktop->focus(editor);
    X11FocusReturn focus(server()->display());
    focus.take(panel);
    EXPECT_EQ(focus.memory(), (FocusMemory{editor, editor}));
    // The manager noticed the focus leaving its window.
    desktop->setWindowProperty(desktop->root(), "_NET_ACTIVE_WINDOW", XCB_WINDOW_NONE);
    // A click made while the panel is open, which the manager may handle after the
    // request: the request's time must not be later, or the editor would take the
    // keyboard from the clicked window.
    const xcb_timestamp_t click = desktop->now(editor);
    while (desktop->now(editor) == click) {
    }
    EXPECT_EQ(focus.giveBack(panel), (FocusHandBack{FocusHandBack::Kind::activate, editor}));
    ASSERT_TRUE(waitUntil([&] { return !desktop->activationRequests().empty(); }));
    const Client::Activation request = desktop->activationRequests().front();
    EXPECT_EQ(request.window, editor);
    EXPECT_EQ(request.source, 2u) << "as a pager";
    EXPECT_NE(request.time, xcb_timestamp_t(XCB_CURRENT_TIME));
    EXPECT_LE(request.time, click);
    desktop->setWindowProperty(desktop->root(), "_NET_SUPPORTING_WM_CHECK", XCB_WINDOW_NONE);
}

// The app's panel (override-redirect, across the top) watched by a guard, and another
// program.
class X11StackingGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server()) {
            GTEST_SKIP() << "no Xvfb";
        }
        app = std::make_unique<Client>(server()->display());
        other = std::make_unique<Client>(server()->display());
        panel = app->window(100, 0, 400, 100, true);
        guard = std::make_unique<X11StackingGuard>(server()->display());
        guard->watch(panel);
    }

    std::unique_ptr<Client> app;
    std::unique_ptr<Client> other;
    xcb_window_t panel = 0;
    std::unique_ptr<X11StackingGuard> guard;
};

TEST_F(X11StackingGuardTest, CountsWindowsThatCoverThePanelNotThoseThatMayCoverIt) {
    EXPECT_FALSE(guard->isCovered());
    struct Case {
        const char* what;
        Client* owner;
        int x;
        bool overrideRedirect;
        std::vector<const char*> states;
        bool covers;
    };
    const Case cases[] = {
        {"a window mapped over it", other.get(), 0, false, {}, true},
        {"a window beside it", other.get(), 600, false, {}, false},
        {"a full-screen window", other.get(), 0, false, {"_NET_WM_STATE_FULLSCREEN"}, false},
        {"a menu (override-redirect)", other.get(), 0, true, {}, false},
        {"another window of the app", app.get(), 0, false, {}, false},
    };
    for (const Case& k : cases) {
        const xcb_window_t above = k.owner->window(k.x, 0, 300, 300, k.overrideRedirect, k.states);
        EXPECT_EQ(guard->isCovered(), k.covers) << k.what;
        k.owner->destroy(above);
    }
}

TEST_F(X11StackingGuardTest, RaisesThePanelOverAWindowMappedLater) {
    QSignalSpy raised(guard.get(), &X11StackingGuard::raised);
    other->window(0, 0, 800, 300);
    ASSERT_TRUE(testing::waitForCount(raised, 1));
    // The raise goes out on the guard's own connection: this client sees it once the server
    // has taken it.
    EXPECT_TRUE(waitUntil([&] { return app->stacking().back() == panel; }));
}

TEST(RaiseBudget, StopsAFightAndStartsAfreshWhenReset) {
    RaiseBudget budget(3, 2.0);
    EXPECT_TRUE(budget.spend(10.0));
    EXPECT_TRUE(budget.spend(10.5));
    EXPECT_TRUE(budget.spend(11.0));
    // A fourth within two seconds: another program raises its window back each time.
    EXPECT_FALSE(budget.spend(11.2));
    EXPECT_TRUE(budget.exhausted());
    // Spent stays spent, however long after.
    EXPECT_FALSE(budget.spend(100.0));
    budget.reset();
    EXPECT_TRUE(budget.spend(100.0));
    // Raises far apart never run out.
    for (double t = 200; t < 230; t += 1.0) {
        EXPECT_TRUE(budget.spend(t)) << t;
    }
}

}  // namespace
}  // namespace orbly::platform
