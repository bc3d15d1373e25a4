#pragma once

class QQuickWindow;

namespace orbly {

// Shows a window that is mapped with its first frame in it, never empty: on X11, where Qt
// Quick draws in software or with OpenGL, a hidden window's frame is drawn before the map
// and handed to the X server as the window's background, which it shows at once; the
// window's own first frame then takes over. Elsewhere (other graphics APIs, no X11) it is
// a plain show.
void showWithFirstFrame(QQuickWindow& window);

}  // namespace orbly
