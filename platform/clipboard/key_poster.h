#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstdint>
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
    // Asks the window manager to activate a window of the process; false when it has
    // none on screen.
    virtual bool activate(std::int32_t pid) = 0;
    // Whether the process still runs.
    virtual bool isRunning(std::int32_t pid) = 0;
};

// For tests: records what was asked.
class FakeKeyPoster final : public KeyPoster {
public:
    bool canPost() override { return trusted; }
    void postControlV() override { ++pastes; }
    bool activate(std::int32_t pid) override {
        activations.push_back(pid);
        return std::find(windowless.begin(), windowless.end(), pid) == windowless.end();
    }
    bool isRunning(std::int32_t pid) override {
        return std::find(terminated.begin(), terminated.end(), pid) == terminated.end();
    }

    bool trusted = true;
    int pastes = 0;
    std::vector<std::int32_t> activations;
    std::vector<std::int32_t> terminated;
    // Processes without a window to activate.
    std::vector<std::int32_t> windowless;
};

// XTEST on a connection of its own, opened on first use.
class X11KeyPoster final : public KeyPoster {
public:
    // An empty display name means $DISPLAY.
    explicit X11KeyPoster(QByteArray displayName = {});
    ~X11KeyPoster() override;

    bool canPost() override;
    void postControlV() override;
    bool activate(std::int32_t pid) override;
    bool isRunning(std::int32_t pid) override;

private:
    X11Connection* connection();

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    bool opened_ = false;
};

}  // namespace orbly::platform
