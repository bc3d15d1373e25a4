/*
 * Decides between OpenGL and the software scene graph by reading the GL_RENDERER name in a forked
 * child and matching it against known CPU rasterizers. start() forks and keeps the read end of a
 * pipe, the child runs openGLRenderer() and writes the name, and renderer() collects it. A probe
 * owns one child and one descriptor, both released through end(), so an answer can be read once.
 * An environment setting by the user skips both the fork and the question.
 */
#include "platform/panel/scene_graph_choice.h"

#include "kit/foundation/log_categories.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orbly::platform {
namespace {

// More than any driver's name.
constexpr std::size_t kMaxRendererName = 1024;

// Runs only in the forked child and ends in _exit, so control never returns into start() there.
[[noreturn]] void answerInChild(int argc, char** argv, int out) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        // The app itself says what goes wrong with the display.
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // Not a client of the user's session manager, even for a moment.
    ::unsetenv("SESSION_MANAGER");
    // QGuiApplication takes out the arguments it handles and keeps references to count and the
    // array, so both are locals that outlive it. The copy ends in a null pointer as argv must.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QGuiApplication application(count, arguments.data());
    if (const std::optional<QString> name = SceneGraphChoice::openGLRenderer()) {
        const QByteArray text = name->toUtf8().left(kMaxRendererName);
        std::size_t written = 0;
        // write() may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        while (written < std::size_t(text.size())) {
            const ssize_t n = ::write(out, text.constData() + written, text.size() - written);
            if (n <= 0) {
                break;
            }
            written += std::size_t(n);
        }
    }
    // No destructors: they belong to the parent's copy of the process.
    ::_exit(0);
}

}  // namespace

// The source is left with -1 in both fields, so its destructor neither closes the pipe nor kills
// the child that now belongs here.
RendererProbe::RendererProbe(RendererProbe&& other) noexcept
    : child_(std::exchange(other.child_, -1)), pipe_(std::exchange(other.pipe_, -1)) {}

RendererProbe& RendererProbe::operator=(RendererProbe&& other) noexcept {
    if (this != &other) {
        // Ends the child held so far before its id is overwritten, since nothing else could reap
        // it. The self-assignment test above keeps this from killing the very child being kept.
        end();
        child_ = std::exchange(other.child_, -1);
        pipe_ = std::exchange(other.pipe_, -1);
    }
    return *this;
}

RendererProbe::~RendererProbe() {
    end();
}

RendererProbe RendererProbe::start(int argc, char** argv) {
    RendererProbe probe;
    if (SceneGraphChoice::userChose(&SceneGraphChoice::processEnvironment)) {
        return probe;
    }
    // O_CLOEXEC keeps both ends out of programs the app starts later. A write end held open
    // elsewhere would keep renderer() from seeing the end of the data.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return probe;
    }
    // Each side closes the end it does not use. The parent has to drop its write end, or read()
    // would never return 0 after the child exits.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        answerInChild(argc, argv, ends[1]);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return probe;
    }
    probe.child_ = child;
    probe.pipe_ = ends[0];
    return probe;
}

// Blocks the caller for at most `bound`. Any way out ends the child, so a second call finds no
// pipe and returns none.
std::optional<QString> RendererProbe::renderer(std::chrono::milliseconds bound) {
    if (pipe_ < 0) {
        return std::nullopt;
    }
    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool complete = false;
    while (!complete) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast drops fractions: with 0.4 ms left the count is 0 and the wait is over. The time
        // left is worked out anew each round, so interrupted or partial reads do not extend the
        // bound.
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{pipe_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(pipe_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the write end was closed, the only case in which the text counts as whole. A
        // read error leaves `complete` false and the text is dropped.
        if (n <= 0) {
            // The child wrote all it had and exited.
            complete = n == 0;
            break;
        }
        text.append(buffer, n);
        // The child cuts the name at 1024 bytes, so a full-length name still passes and only a
        // longer text is refused.
        if (std::size_t(text.size()) > kMaxRendererName) {
            break;
        }
    }
    end();
    if (!complete || text.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(text);
}

// Safe to repeat, as each field goes back to -1 once released. The test for a positive id matters:
// kill() with 0 or -1 would signal a whole group of processes.
void RendererProbe::end() {
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
    if (child_ > 0) {
        // Gone already once it answered; otherwise stuck on the display.
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
}

bool SceneGraphChoice::isSoftwareRasterizer(QStringView renderer) {
    // Mesa names them "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe" and, for the classic
    // one, "Software Rasterizer".
    for (const QStringView name : {QStringView(u"llvmpipe"), QStringView(u"softpipe"), QStringView(u"Software Rasterizer"),
                                   QStringView(u"swrast")}) {
        // A substring is enough because version details follow the name, as in "llvmpipe (LLVM
        // 15.0.6, 256 bits)".
        if (renderer.contains(name, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool SceneGraphChoice::userChose(const Environment& environment) {
    // A variable set to an empty string counts as no choice.
    return !environment("QT_QUICK_BACKEND").isEmpty() || !environment("QSG_RHI_BACKEND").isEmpty();
}

bool SceneGraphChoice::prefersSoftware(const Environment& environment, const Renderer& renderer) {
    if (userChose(environment)) {
        return false;
    }
    const std::optional<QString> name = renderer();
    // No answer gives false, so a failed or late probe leaves the default renderer in place.
    return name && isSoftwareRasterizer(*name);
}

bool SceneGraphChoice::prefersSoftware(RendererProbe& probe) {
    // The lambda runs only when the user chose nothing, and may then wait for the probe's default
    // bound.
    return prefersSoftware(&processEnvironment, [&probe] {
        std::optional<QString> name = probe.renderer();
        qCDebug(lcPlatform).noquote() << "OpenGL renderer:" << name.value_or(QStringLiteral("none"));
        return name;
    });
}

QByteArray SceneGraphChoice::processEnvironment(const char* name) {
    return qgetenv(name);
}

std::optional<QString> SceneGraphChoice::openGLRenderer() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // The order counts: the context is made current on a valid surface, and glGetString needs a
    // current context.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<QString> name;
    if (text) {
        // Copies the driver's string while the context is still current.
        name = QString::fromLatin1(text);
    }
    context.doneCurrent();
    return name;
}

}  // namespace orbly::platform
