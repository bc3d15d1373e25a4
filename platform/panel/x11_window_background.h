#pragma once

class QImage;
class QWindow;

namespace orbly::platform {

// A picture the X server shows in a window until its owner draws: set before the window
// is mapped, the window appears with it at once instead of empty (the toolkit's windows
// have no background, so a fresh one shows what was on the screen below until its first
// frame is drawn). X11 only; main thread.
struct X11WindowBackground {
    // Sets the picture, in the window's device pixels, as the window's background; false
    // (nothing changed) off X11 or for a window whose pixels are not 32-bit TrueColor.
    static bool set(QWindow& window, const QImage& picture);
    // No background again, so a later resize does not flash the old picture.
    static void clear(QWindow& window);
};

}  // namespace orbly::platform
