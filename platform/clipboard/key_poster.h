#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orbly::platform {

class X11Connection;

// Synthetic keys and window activation for pasting into another application.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;
    // Whether keys can be synthesised at all (XTEST on X11).
    virtual bool canPost() = 0;
    // One Control+V press and release, carrying Control alone: modifiers the user still
    // holds are released for the keystroke and pressed again after it.
    virtual void postControlV() = 0;
    // Control+C the same way, to the window that has the keyboard.
    virtual void postControlC() = 0;
    // The paste chord: Control+V, or Control+Shift+V (terminals), as Control+V is posted.
    virtual void postPaste(bool withShift) = 0;
    // Types the characters (no line breaks): those of the keymap by their keycode and
    // level, others through spare keycodes mapped to them until endTyping() puts them back.
    virtual void typeText(const QString& text) = 0;
    // A line break as Shift+Return.
    virtual void postShiftReturn() = 0;
    // Typing is over: the keycodes it borrowed go back once the window typed into has had
    // time to read its keys.
    virtual void endTyping() = 0;
    // Asks the window manager to activate a window of the process; false when it has
    // none on screen.
    virtual bool activate(std::int32_t pid) = 0;
    // Asks the window manager to activate that window; false when it is not on screen.
    virtual bool activateWindow(std::uint32_t window) = 0;
    // Whether the process still runs.
    virtual bool isRunning(std::int32_t pid) = 0;
    // Whether the window still exists.
    virtual bool windowExists(std::uint32_t window) = 0;
};

// For tests: records what was asked.
class FakeKeyPoster final : public KeyPoster {
public:
    bool canPost() override { return trusted; }
    void postControlV() override { ++pastes; }
    void postPaste(bool withShift) override {
        ++pastes;
        keys.push_back(withShift ? QStringLiteral("Control+Shift+V") : QStringLiteral("Control+V"));
    }
    void typeText(const QString& text) override {
        keys.push_back(text);
        typing = true;
    }
    void postShiftReturn() override { keys.push_back(QStringLiteral("Shift+Return")); }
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
    bool activate(std::int32_t pid) override {
        activations.push_back(pid);
        return std::find(windowless.begin(), windowless.end(), pid) == windowless.end();
    }
    bool activateWindow(std::uint32_t window) override {
        windowActivations.push_back(window);
        return std::find(hiddenWindows.begin(), hiddenWindows.end(), window) == hiddenWindows.end();
    }
    bool isRunning(std::int32_t pid) override {
        return std::find(terminated.begin(), terminated.end(), pid) == terminated.end();
    }
    bool windowExists(std::uint32_t window) override {
        return std::find(closedWindows.begin(), closedWindows.end(), window) == closedWindows.end();
    }

    bool trusted = true;
    int pastes = 0;
    int copies = 0;
    // Paste chords, typed texts and line breaks in order.
    std::vector<QString> keys;
    bool typing = false;
    int typingEnds = 0;
    // Runs at each Control+C: the application in front answering it.
    std::function<void()> onCopy;
    std::vector<std::int32_t> activations;
    std::vector<std::uint32_t> windowActivations;
    std::vector<std::int32_t> terminated;
    // Processes without a window to activate.
    std::vector<std::int32_t> windowless;
    std::vector<std::uint32_t> closedWindows;
    // Windows that exist but are not on screen.
    std::vector<std::uint32_t> hiddenWindows;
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
    void postControlV() override;
    void postControlC() override;
    void postPaste(bool withShift) override;
    void typeText(const QString& text) override;
    void postShiftReturn() override;
    void endTyping() override;
    bool activate(std::int32_t pid) override;
    bool activateWindow(std::uint32_t window) override;
    bool isRunning(std::int32_t pid) override;
    bool windowExists(std::uint32_t window) override;

private:
    X11Connection* connection();
    void postControlChord(std::uint32_t keysym, bool withShift = false);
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
};

}  // namespace orbly::platform
