#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace orbly::platform {

// Which scene graph the app's Qt Quick windows draw with. Where OpenGL is a software
// rasterizer (Mesa's llvmpipe and softpipe: virtual machines, computers without a driver)
// Qt Quick's own software renderer draws the app's flat views sooner than OpenGL does, so
// the app takes it there, unless the user chose a renderer (QT_QUICK_BACKEND or
// QSG_RHI_BACKEND). Needs a QGuiApplication; call before the first Qt Quick window.
struct SceneGraphChoice {
    // Reads an environment variable; empty when unset.
    using Environment = std::function<QByteArray(const char*)>;
    // The GL_RENDERER text of an OpenGL context made for the question; none when no
    // context could be made.
    using Renderer = std::function<std::optional<QString>()>;

    // Whether the renderer names a rasterizer that runs on the CPU.
    static bool isSoftwareRasterizer(QStringView renderer);
    // Whether the software scene graph should be used; the renderer is asked only when the
    // user chose nothing.
    static bool prefersSoftware(const Environment& environment, const Renderer& renderer);
    // The process's environment and a real OpenGL context.
    static bool prefersSoftware();
    static std::optional<QString> openGLRenderer();
};

}  // namespace orbly::platform
