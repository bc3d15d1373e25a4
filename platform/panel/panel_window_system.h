#pragma once

#include <QHash>
#include <QObject>
#include <QRegion>
#include <QString>

#include <optional>

class QWindow;

namespace orbly::platform {

// Why a window lets go of the keyboard.
enum class KeyRelease {
    // It closed (a key, a command, the pointer leaving).
    closed,
    // A press into another window closed it: a window manager moves the keyboard to what
    // was clicked on its own.
    pressElsewhere,
};

// What the desktop does for the notch's floating panels beyond plain Qt windows.
class PanelWindowSystem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets the window up before it is first shown: no frame, transparent, above other
    // windows, never focused by the desktop on its own.
    virtual void configure(QWindow& window) = 0;
    // The part of the window that takes pointer events, in window coordinates (top-left
    // origin, logical pixels); elsewhere clicks pass through to the windows below. An empty
    // region lets every click through.
    virtual void setInputRegion(QWindow& window, const QRegion& region) = 0;
    // The part of the window that is there at all (window coordinates, logical pixels):
    // outside it the desktop shows what lies below. None: the whole window, whose
    // transparent pixels show through only where a compositing manager blends them.
    virtual void setShape(QWindow& window, const std::optional<QRegion>& region) = 0;
    // Whether a compositing manager blends windows with what lies below them. Without one
    // the transparent pixels of a window come out black.
    virtual bool isCompositing() = 0;
    // Gives the window the keyboard now (it became key), remembering who had it.
    virtual void makeKey(QWindow& window) = 0;
    // Lets go of the keyboard when the window still has it, giving it back to the window
    // that had it before.
    virtual void resignKey(QWindow& window, KeyRelease why) = 0;
    // Whether the window holds the keyboard now, as the display server says (the
    // toolkit's notion trails it, and can report a loss that a later focus has undone).
    virtual bool holdsKeyboard(QWindow& window) = 0;
    // While on and the window is shown, it is raised again whenever another window is
    // stacked over it (full-screen windows excepted).
    virtual void keepAbove(QWindow& window, bool on) = 0;
    // Whether the desktop can leave a window out of screenshots and screen sharing, and
    // if not, why.
    virtual bool canExcludeFromCapture() const = 0;
    virtual QString captureExclusionUnavailableReason() const = 0;

Q_SIGNALS:
    // A compositing manager started or went away.
    void compositingChanged(bool compositing);
};

// For tests: remembers what was asked per window.
class FakePanelWindowSystem : public PanelWindowSystem {
    Q_OBJECT
public:
    using PanelWindowSystem::PanelWindowSystem;

    void configure(QWindow& window) override;
    void setInputRegion(QWindow& window, const QRegion& region) override;
    void setShape(QWindow& window, const std::optional<QRegion>& region) override;
    bool isCompositing() override { return compositing_; }
    void makeKey(QWindow& window) override;
    void resignKey(QWindow& window, KeyRelease why) override;
    bool holdsKeyboard(QWindow& window) override { return keyboardHolder == &window; }
    void keepAbove(QWindow& window, bool on) override;
    bool canExcludeFromCapture() const override { return excludes; }
    QString captureExclusionUnavailableReason() const override;

    // Emits compositingChanged when the value changes.
    void setCompositing(bool compositing);

    bool excludes = false;
    int configureCount = 0;
    int makeKeyCount = 0;
    int resignKeyCount = 0;
    std::optional<KeyRelease> lastRelease;
    // The window the display server gives the keyboard to; none by default.
    QWindow* keyboardHolder = nullptr;
    int inputRegionChanges = 0;
    int shapeChanges = 0;
    QRegion inputRegion(const QWindow* window) const { return regions_.value(window); }
    std::optional<QRegion> shape(const QWindow* window) const { return shapes_.value(window); }
    bool keptAbove(const QWindow* window) const { return above_.value(window); }

private:
    bool compositing_ = true;
    QHash<const QWindow*, QRegion> regions_;
    QHash<const QWindow*, std::optional<QRegion>> shapes_;
    QHash<const QWindow*, bool> above_;
};

// The window flags and the surface format every panel gets.
void configurePanelWindow(QWindow& window);

}  // namespace orbly::platform
