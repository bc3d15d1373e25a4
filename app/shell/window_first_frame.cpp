#include "app/shell/window_first_frame.h"

#include "platform/panel/x11_window_background.h"

#include <QImage>
#include <QPointer>
#include <QQuickWindow>

namespace orbly {

namespace {

// The hidden window's next frame, drawn now; null where it cannot be drawn here.
QImage hiddenFrame(QQuickWindow& window) {
    const QSGRendererInterface* renderer = window.rendererInterface();
    if (!renderer) {
        return {};
    }
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return window.grabWindow();
    case QSGRendererInterface::OpenGL:
        // A window hidden after it was shown still holds its scene graph, and Qt 6.4's
        // threaded render loop grabs such a window on its render thread into the swap chain
        // that the hide gave up, which crashes. Released, the frame is drawn offscreen on
        // this thread as for a window never shown; the render loop sets its graphics up
        // again at the map. The basic render loop keeps the scene graph and grabs nothing
        // while hidden: then there is no picture.
        if (window.isSceneGraphInitialized()) {
            const bool keepGraphics = window.isPersistentGraphics();
            const bool keepSceneGraph = window.isPersistentSceneGraph();
            window.setPersistentGraphics(false);
            window.setPersistentSceneGraph(false);
            window.releaseResources();
            window.setPersistentGraphics(keepGraphics);
            window.setPersistentSceneGraph(keepSceneGraph);
            if (window.isSceneGraphInitialized()) {
                return {};
            }
        }
        return window.grabWindow();
    default:
        return {};
    }
}

}  // namespace

void showWithFirstFrame(QQuickWindow& window) {
    if (!window.isVisible()) {
        window.create();
        if (platform::X11WindowBackground::set(window, hiddenFrame(window))) {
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
