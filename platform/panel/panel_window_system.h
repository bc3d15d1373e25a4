#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QWindow;

namespace orbly::platform {

// What the desktop does for the notch's floating panels beyond plain Qt windows.
class PanelWindowSystem {
public:
    virtual ~PanelWindowSystem() = default;

    // Sets the window up before it is first shown: no frame, transparent, above other
    // windows, never focused by the desktop on its own.
    virtual void configure(QWindow& window) = 0;
    // The part of the window that takes pointer events, in window coordinates (top-left
    // origin); elsewhere clicks pass through to the windows below. No region: the whole
    // window lets every click through.
    virtual void setInputRegion(QWindow& window, const std::optional<QRect>& region) = 0;
    // Gives the window the keyboard now (it became key).
    virtual void makeKey(QWindow& window) = 0;
    // Lets go of the keyboard when the window has it.
    virtual void resignKey(QWindow& window) = 0;
    // Whether the desktop can leave a window out of screenshots and screen sharing, and
    // if not, why.
    virtual bool canExcludeFromCapture() const = 0;
    virtual QString captureExclusionUnavailableReason() const = 0;
};

// X11: override-redirect windows, as launchers use them. The window manager never maps,
// moves or focuses them, so the panel cannot take focus on its own; the app gives it the
// input focus directly when the panel must become key. Click-through uses the SHAPE
// extension's input shape. X11 has no way to keep a window out of captures.
class X11PanelWindowSystem : public PanelWindowSystem {
public:
    void configure(QWindow& window) override;
    void setInputRegion(QWindow& window, const std::optional<QRect>& region) override;
    void makeKey(QWindow& window) override;
    void resignKey(QWindow& window) override;
    bool canExcludeFromCapture() const override { return false; }
    QString captureExclusionUnavailableReason() const override;
};

// For tests: remembers what was asked per window.
class FakePanelWindowSystem : public PanelWindowSystem {
public:
    void configure(QWindow& window) override;
    void setInputRegion(QWindow& window, const std::optional<QRect>& region) override;
    void makeKey(QWindow& window) override;
    void resignKey(QWindow& window) override;
    bool canExcludeFromCapture() const override { return excludes; }
    QString captureExclusionUnavailableReason() const override;

    bool excludes = false;
    int configureCount = 0;
    int makeKeyCount = 0;
    int resignKeyCount = 0;
    int inputRegionChanges = 0;
    std::optional<QRect> inputRegion(const QWindow* window) const;

private:
    QHash<const QWindow*, std::optional<QRect>> regions_;
};

}  // namespace orbly::platform
