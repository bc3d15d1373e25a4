#include "app/shelf/shelf_media_export.h"

#include "app/shelf/shelf_file_moves.h"
#include "app/shelf/shelf_formats.h"

#include <QFile>


#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace orbly::ShelfMediaExport {

namespace fs = std::filesystem;

std::optional<MediaSource> probe(const QString& path) {
    auto formats = ShelfFormats::functions();
    return formats ? (*formats)->probeMedia(path) : std::nullopt;
}

std::optional<QStringList> ffmpegArguments(const MediaExportPlan& plan, const MediaSource& source, const QString& input,
                                           const QString& output) {
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-progress"), QStringLiteral("pipe:1"), QStringLiteral("-i"), input};
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("256k")};
    if (plan.method.kind == MediaExportPlan::Method::Kind::exportSession) {
        const QString& preset = plan.method.preset;
        // 4:2:0 as every player takes it (a 4:4:4 source would give High 4:4:4 or Rext, which
        // browsers and phones refuse); subtitles and data streams stay behind, as a bitmap
        // subtitle track of a Matroska file cannot go into MP4 or QuickTime.
        const QStringList video420{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-sn"),
                                   QStringLiteral("-dn")};
        if (preset == QLatin1String("AVAssetExportPresetHighestQuality")) {
            arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf")
                      << QStringLiteral("18") << video420 << aac << QStringLiteral("-movflags")
                      << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4");
        } else if (preset == QLatin1String("AVAssetExportPresetHEVCHighestQuality")) {
            arguments << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-crf")
                      << QStringLiteral("20") << QStringLiteral("-x265-params") << QStringLiteral("log-level=error")
                      << QStringLiteral("-tag:v") << QStringLiteral("hvc1") << video420 << aac << QStringLiteral("-f")
                      << QStringLiteral("mov");
        } else if (preset == QLatin1String("AVAssetExportPresetAppleM4A")) {
            arguments << QStringLiteral("-vn") << aac << QStringLiteral("-f") << QStringLiteral("ipod");
        } else {
            return std::nullopt;
        }
    } else {
        if (!source.hasAudio) {
            return std::nullopt;
        }
        const bool big = plan.method.bigEndian;
        const int rate = source.sampleRate > 0 ? source.sampleRate : 44100;
        // Mono stays mono; everything else is read down-mixed to stereo.
        const int channels = source.channels == 1 ? 1 : 2;
        arguments << QStringLiteral("-map") << QStringLiteral("0:a:0") << QStringLiteral("-vn")
                  << QStringLiteral("-c:a") << (big ? QStringLiteral("pcm_s16be") : QStringLiteral("pcm_s16le"))
                  << QStringLiteral("-ac") << QString::number(channels) << QStringLiteral("-ar")
                  << QString::number(rate) << QStringLiteral("-f")
                  << (big ? QStringLiteral("aiff") : QStringLiteral("wav"));
    }
    // Never replace a file: the output is a fresh hidden name.
    arguments << QStringLiteral("-n") << output;
    return arguments;
}

std::optional<double> ProgressGate::pass(double fraction, TimePoint now) {
    using namespace std::chrono_literals;
    fraction = std::min(1.0, fraction);
    if (fraction < last_ + 0.01) {
        return std::nullopt;
    }
    if (lastTime_ && now - *lastTime_ < 150ms) {
        return std::nullopt;
    }
    last_ = fraction;
    lastTime_ = now;
    return fraction;
}

namespace {

// The running ffmpeg as the token's handler sees it: signalled only until it is reaped.
struct Child {
    std::mutex lock;
    pid_t pid = -1;
    bool reaped = false;
};

// The program's file: a name with a slash as it is, else the first executable of that name
// along PATH (looked up before the fork, where the child may only make plain system calls).
std::string resolveProgram(const QString& program) {
    const std::string name = QFile::encodeName(program).toStdString();
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Starts the program without a shell, standard output to a pipe, the rest to /dev/null.
// It leads a session of its own, as a terminal gives a command: where the kernel shares the
// CPU among sessions (autogroup, on by default), an export inside the app's session shared
// the app's share with the app's own threads (its renderer's among them) and took up to a
// third longer than the same ffmpeg run from a terminal on a busy machine. It dies with the
// thread that waits for it, so an app that crashes leaves no export writing on.
pid_t spawn(const QString& program, const QStringList& arguments, int& readEnd) {
    const std::string file = resolveProgram(program);
    if (file.empty()) {
        return -1;
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<std::string> storage;
    storage.push_back(QFile::encodeName(program).toStdString());
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int err = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (in < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(pipeEnds[1], STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        // dup2 onto the same number keeps close-on-exec: the three stay open either way.
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::fcntl(fd, F_SETFD, 0);
        }
        ::execve(file.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    readEnd = pipeEnds[0];
    return pid;
}

}  // namespace

ShelfConversionExpected<void> exportMedia(const QString& item, const MediaExportPlan& plan, const fs::path& temporary,
                                          ShelfCancelToken& token, const ShelfConversionProgress& progress,
                                          const Options& options) {
    const auto fail = [&]() -> ShelfConversionExpected<void> {
        ShelfFileMoves::removeQuietly(temporary);
        return std::unexpected(token.isCancelled() ? ShelfConversionError::cancelled()
                                                   : ShelfConversionError::failed());
    };
    if (token.isCancelled()) {
        return fail();
    }
    const auto source = probe(item);
    if (!source) {
        return fail();
    }
    const auto arguments = ffmpegArguments(plan, *source, item, QString::fromStdString(temporary.string()));
    if (!arguments) {
        return fail();
    }

    auto child = std::make_shared<Child>();
    int output = -1;
    {
        std::lock_guard locked(child->lock);
        child->pid = spawn(options.program, *arguments, output);
        if (child->pid < 0) {
            return fail();
        }
    }
    // Stays registered after the run; a reaped ffmpeg is never signalled.
    token.onCancel([child] {
        std::lock_guard locked(child->lock);
        if (!child->reaped && child->pid > 0) {
            ::kill(child->pid, SIGTERM);
        }
    });

    ProgressGate gate;
    std::string pending;
    std::optional<ProgressGate::TimePoint> cancelledAt;
    bool killed = false;
    int status = 0;
    for (;;) {
        if (output >= 0) {
            pollfd watch{output, POLLIN, 0};
            if (::poll(&watch, 1, 50) > 0) {
                char buffer[4096];
                const ssize_t count = ::read(output, buffer, sizeof buffer);
                if (count <= 0) {
                    ::close(output);
                    output = -1;
                } else {
                    pending.append(buffer, static_cast<size_t>(count));
                    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                        const std::string line = pending.substr(0, end);
                        pending.erase(0, end + 1);
                        static const std::string key = "out_time_us=";
                        if (line.starts_with(key) && source->durationSeconds > 0 && progress) {
                            char* rest = nullptr;
                            const long long micros = std::strtoll(line.c_str() + key.size(), &rest, 10);
                            if (rest != line.c_str() + key.size() && micros >= 0) {
                                if (const auto value =
                                        gate.pass(static_cast<double>(micros) / 1e6 / source->durationSeconds,
                                                  options.now())) {
                                    progress(*value);
                                }
                            }
                        }
                    }
                }
            }
        } else {
            ::usleep(20000);
        }
        {
            std::lock_guard locked(child->lock);
            if (::waitpid(child->pid, &status, WNOHANG) == child->pid) {
                child->reaped = true;
                break;
            }
            if (token.isCancelled()) {
                const auto now = options.now();
                if (!cancelledAt) {
                    cancelledAt = now;
                } else if (!killed && now - *cancelledAt >= options.killAfter) {
                    ::kill(child->pid, SIGKILL);
                    killed = true;
                }
            }
        }
    }
    if (output >= 0) {
        ::close(output);
    }
    if (token.isCancelled() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return fail();
    }
    if (progress) {
        progress(1.0);
    }
    return {};
}

}  // namespace orbly::ShelfMediaExport
