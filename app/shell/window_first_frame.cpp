#include "app/shell/window_first_frame.h"

#include "platform/panel/x11_window_background.h"

#include <QImage>
#include <QPointer>
#include <QQuickWindow>

namespace orbly {

void showWithFirstFrame(QQuickWindow& window) {
    // Only the software renderer draws a hidden window cheaply; OpenGL would set up a
    // whole offscreen renderer for it.
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (!window.isVisible() && renderer && renderer->graphicsApi() == QSGRendererInterface::Software) {
        window.create();
        if (platform::X11WindowBackground::set(window, window.grabWindow())) {
            QPointer<QQuickWindow> shown(&window);
            QObject::connect(
                &window, &QQuickWindow::frameSwapped, &window,
                [shown] {
                    if (shown) {
                        platform::X11WindowBackground::clear(*shown);
                    }
                },
                Qt::SingleShotConnection);
        }
    }
    window.show();
}

}  // namespace orbly
