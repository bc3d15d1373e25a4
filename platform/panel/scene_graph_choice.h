#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace orbly::platform {

// The GL_RENDERER question asked in a child process, so that the driver never loads into
// the app: Mesa's llvmpipe alone maps LLVM (about 40 MiB no other program of a desktop
// shares) and keeps a thread per core, for an app that then draws with the software scene
// graph. Start it before the QGuiApplication exists: the process has one thread then, and
// the child makes an application of its own.
class RendererProbe {
public:
    // No child: no answer.
    RendererProbe() = default;
    RendererProbe(RendererProbe&& other) noexcept;
    RendererProbe& operator=(RendererProbe&& other) noexcept;
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;
    // Ends a child that has not answered.
    ~RendererProbe();

    // Forks the child, which makes an OpenGL context on the display the app's arguments
    // and environment name and writes the renderer's name to a pipe.
    static RendererProbe start(int argc, char** argv);
    // The child's answer, waited for up to `bound`; none when it made no context, did not
    // answer in time or never ran.
    std::optional<QString> renderer(std::chrono::milliseconds bound = std::chrono::seconds(10));

private:
    void end();

    pid_t child_ = -1;
    int pipe_ = -1;
};

// Which scene graph the app's Qt Quick windows draw with. Where OpenGL is a software
// rasterizer (Mesa's llvmpipe and softpipe: virtual machines, computers without a driver)
// Qt Quick's own software renderer draws the app's flat views sooner than OpenGL does, so
// the app takes it there, unless the user chose a renderer (QT_QUICK_BACKEND or
// QSG_RHI_BACKEND). Call before the first Qt Quick window.
struct SceneGraphChoice {
    // Reads an environment variable; empty when unset.
    using Environment = std::function<QByteArray(const char*)>;
    // The GL_RENDERER text of an OpenGL context made for the question; none when no
    // context could be made.
    using Renderer = std::function<std::optional<QString>()>;

    // Whether the renderer names a rasterizer that runs on the CPU.
    static bool isSoftwareRasterizer(QStringView renderer);
    // Whether the user chose a renderer, so none needs asking.
    static bool userChose(const Environment& environment);
    // Whether the software scene graph should be used; the renderer is asked only when the
    // user chose nothing.
    static bool prefersSoftware(const Environment& environment, const Renderer& renderer);
    // The process's environment and the probe's answer.
    static bool prefersSoftware(RendererProbe& probe);
    // Makes an OpenGL context in this process (needs a QGuiApplication).
    static std::optional<QString> openGLRenderer();
    // The process's environment.
    static QByteArray processEnvironment(const char* name);
};

}  // namespace orbly::platform
