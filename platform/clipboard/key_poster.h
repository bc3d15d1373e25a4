#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly::platform {

class X11Connection;

// The keystroke a program pastes on.
enum class PasteChord { controlV, controlShiftV, shiftInsert };
// "Control+V", "Control+Shift+V", "Shift+Insert".
QString toString(PasteChord chord);

// Synthetic keys and the keyboard focus, for pasting and typing into another program.
// Windows are X11 windows: the top-level window of a program (its client window).
class KeyPoster {
public:
    virtual ~KeyPoster() = default;
    // Whether keys can be synthesised at all (XTEST on X11).
    virtual bool canPost() = 0;
    // The chord, carrying its modifiers alone: modifiers the user still holds are released
    // for the keystroke and pressed again after it.
    virtual void postChord(PasteChord chord) = 0;
    // Control+C the same way, to the window that has the keyboard.
    virtual void postControlC() = 0;
    // Types the characters (no line breaks): those of the keymap by their keycode and
    // level, others through spare keycodes mapped to them until endTyping() puts them back.
    virtual void typeText(const QString& text) = 0;
    // A line break as Shift+Return.
    virtual void postShiftReturn() = 0;
    // Typing is over: the keycodes it borrowed go back once the window typed into has had
    // time to read its keys.
    virtual void endTyping() = 0;
    // The program window the keyboard goes to now; none when it follows the pointer, goes
    // nowhere or the server cannot be reached.
    virtual std::optional<std::uint32_t> focusedWindow() = 0;
    // Whether the keyboard goes to that window or a window inside it.
    virtual bool holdsFocus(std::uint32_t window) = 0;
    // Gives the window the keyboard, as a tool acting for the user: the window manager is
    // asked to activate it at the server's current time, or, where none runs, the input
    // focus is set on it. False when it is gone (or, without a window manager, not on
    // screen). X11 reports no completion: holdsFocus tells whether it worked.
    virtual bool activateWindow(std::uint32_t window) = 0;
    // Whether the process still runs.
    virtual bool isRunning(std::int32_t pid) = 0;
    // Whether the window still exists.
    virtual bool windowExists(std::uint32_t window) = 0;
};

// For tests: records what was asked; the focus moves as a window manager would move it.
class FakeKeyPoster final : public KeyPoster {
public:
    bool canPost() override { return trusted; }
    void postChord(PasteChord chord) override {
        ++pastes;
        record(toString(chord));
        if (onPaste) {
            onPaste(chord);
        }
    }
    void typeText(const QString& text) override {
        record(text);
        typing = true;
    }
    void postShiftReturn() override { record(QStringLiteral("Shift+Return")); }
    void endTyping() override {
        if (typing) {
            ++typingEnds;
        }
        typing = false;
    }
    void postControlC() override {
        ++copies;
        if (onCopy) {
            onCopy();
        }
    }
    std::optional<std::uint32_t> focusedWindow() override { return focus; }
    bool holdsFocus(std::uint32_t window) override { return focus == window; }
    bool activateWindow(std::uint32_t window) override {
        windowActivations.push_back(window);
        if (contains(closedWindows, window) || contains(hiddenWindows, window)) {
            return false;
        }
        if (!contains(refusing, window)) {
            focus = window;
        }
        return true;
    }
    bool isRunning(std::int32_t pid) override { return !contains(terminated, pid); }
    bool windowExists(std::uint32_t window) override { return !contains(closedWindows, window); }

    bool trusted = true;
    int pastes = 0;
    int copies = 0;
    // Paste chords, typed texts and line breaks in order, and the window that had the
    // keyboard for each.
    std::vector<QString> keys;
    std::vector<std::optional<std::uint32_t>> keyWindows;
    bool typing = false;
    int typingEnds = 0;
    // Runs at each paste chord: the program in front answering it.
    std::function<void(PasteChord)> onPaste;
    // Runs at each Control+C: the application in front answering it.
    std::function<void()> onCopy;
    std::optional<std::uint32_t> focus;
    std::vector<std::uint32_t> windowActivations;
    std::vector<std::int32_t> terminated;
    std::vector<std::uint32_t> closedWindows;
    // Windows that exist but are not on screen.
    std::vector<std::uint32_t> hiddenWindows;
    // Windows the window manager will not give the keyboard to.
    std::vector<std::uint32_t> refusing;

private:
    template <typename T>
    static bool contains(const std::vector<T>& list, T value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    void record(const QString& key) {
        keys.push_back(key);
        keyWindows.push_back(focus);
    }
};

// XTEST on a connection of its own, opened on first use.
class X11KeyPoster final : public KeyPoster {
public:
    // How long borrowed keycodes stay mapped after typing ends. A program reads a key's
    // character from the keymap the server has when it gets to the key, not the one it had
    // when the key was sent: a busy program reads late, and a keycode put back before then
    // loses its character.
    static constexpr int borrowedKeysHoldMs = 5000;

    // An empty display name means $DISPLAY.
    explicit X11KeyPoster(QByteArray displayName = {});
    ~X11KeyPoster() override;

    bool canPost() override;
    void postChord(PasteChord chord) override;
    void postControlC() override;
    void typeText(const QString& text) override;
    void postShiftReturn() override;
    void endTyping() override;
    std::optional<std::uint32_t> focusedWindow() override;
    bool holdsFocus(std::uint32_t window) override;
    bool activateWindow(std::uint32_t window) override;
    bool isRunning(std::int32_t pid) override;
    bool windowExists(std::uint32_t window) override;

private:
    X11Connection* connection();
    // The key with the modifiers, alone: held modifiers are released around it.
    void postChordKeys(const std::vector<std::uint32_t>& modifiers, std::uint32_t keysym);
    // A free keycode mapped to the keysym for this typing; 0 when none is left.
    std::uint8_t borrowKeycode(std::uint32_t keysym);
    // Maps the borrowed keycodes back to no keysym.
    void returnBorrowedKeys();

    // Keysym → the spare keycode it borrowed, from typing until it is put back.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> borrowed_;
    // Puts the borrowed keycodes back after typing ends (not while typing goes on).
    std::unique_ptr<QTimer> returnTimer_;

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    bool opened_ = false;
    // An input-only window whose property changes tell the server's time.
    std::uint32_t clock_ = 0;
};

}  // namespace orbly::platform
