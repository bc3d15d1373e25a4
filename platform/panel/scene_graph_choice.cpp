#include "platform/panel/scene_graph_choice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace orbly::platform {

bool SceneGraphChoice::isSoftwareRasterizer(QStringView renderer) {
    // Mesa names them "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe" and, for the classic
    // one, "Software Rasterizer".
    for (const QStringView name : {QStringView(u"llvmpipe"), QStringView(u"softpipe"), QStringView(u"Software Rasterizer"),
                                   QStringView(u"swrast")}) {
        if (renderer.contains(name, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool SceneGraphChoice::prefersSoftware(const Environment& environment, const Renderer& renderer) {
    if (!environment("QT_QUICK_BACKEND").isEmpty() || !environment("QSG_RHI_BACKEND").isEmpty()) {
        return false;
    }
    const std::optional<QString> name = renderer();
    return name && isSoftwareRasterizer(*name);
}

bool SceneGraphChoice::prefersSoftware() {
    return prefersSoftware([](const char* name) { return qgetenv(name); }, [] { return openGLRenderer(); });
}

std::optional<QString> SceneGraphChoice::openGLRenderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<QString> name;
    if (text) {
        name = QString::fromLatin1(text);
    }
    context.doneCurrent();
    return name;
}

}  // namespace orbly::platform
