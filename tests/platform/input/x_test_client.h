#pragma once

#include <QByteArray>
#include <QStringList>

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbly::testing {

// Another X client for the tests: it holds key grabs and acts as a drag source.
class XTestClient {
public:
    explicit XTestClient(const QByteArray& display);
    ~XTestClient();
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    bool ok() const;
    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string& name);
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym);

    // Presses or releases the key of this keysym through XTEST, exactly that key (xdotool
    // adds a modifier key of its own to a modifier key).
    void pressKey(xcb_keysym_t keysym);
    void releaseKey(xcb_keysym_t keysym);

    // The keysyms of a keycode, and a change of them (the server then tells every client
    // that the keyboard mapping changed).
    std::vector<xcb_keysym_t> keysymsOf(xcb_keycode_t keycode);
    void setKeysyms(xcb_keycode_t keycode, const std::vector<xcb_keysym_t>& keysyms);

    // Adds a RandR monitor without outputs (replacing one of the same name), or removes it.
    void setMonitor(const std::string& name, int x, int y, int width, int height, bool primary);
    void deleteMonitor(const std::string& name);

    // A passive grab on the root window; true when the server accepted it.
    bool grabKey(xcb_keycode_t keycode, std::uint16_t modifiers);
    void ungrabKey(xcb_keycode_t keycode, std::uint16_t modifiers);

    // A drag source's window (or a drop target's), on the server when this returns; with
    // types, its XdndTypeList.
    xcb_window_t createWindow();
    void setTypeList(xcb_window_t window, const QStringList& types);
    void takeSelection(xcb_window_t window, const std::string& selection);

    // XDND messages a source sends the window under the pointer: an "XdndEnter" with up
    // to three types inline (or, with listed set, the flag that sends the target to the
    // source's XdndTypeList), and "XdndLeave" or "XdndDrop".
    void sendDndEnter(xcb_window_t target, xcb_window_t source, const QStringList& types, bool listed = false);
    void sendDndMessage(xcb_window_t target, const std::string& type, xcb_window_t source);
    // The next client message that comes to this client's windows (a generous wait).
    std::optional<xcb_client_message_event_t> nextClientMessage();

    // Answers the next TARGETS request for XdndSelection on a thread: with these targets,
    // or refused without them. join() waits for it.
    void answerTargets(std::optional<QStringList> targets);
    void join();

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::thread answerer_;
};

}  // namespace orbly::testing
