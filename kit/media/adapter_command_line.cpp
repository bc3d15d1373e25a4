/*
 * Turns playback commands into argument lists for the helper script, either for its stream or for
 * a single run. A command that has a MediaRemote number is sent as that number; the rest become an
 * absolute seek. Nothing here starts a process, and an empty result means that no run should be
 * made.
 */
#include "kit/media/adapter_command_line.h"

#include "kit/media/media_remote_now_playing.h"

#include <algorithm>
#include <cmath>

namespace orbly {

QStringList AdapterCommandLine::streamArguments(const QString& scriptPath,
                                                const QString& frameworkPath) {
    return {scriptPath, frameworkPath, QStringLiteral("stream"), QStringLiteral("--micros"),
            QStringLiteral("--debounce=40")};
}

std::optional<std::uint32_t> AdapterCommandLine::mediaRemoteCommand(
    const NowPlayingCommand& command) {
    return MediaRemoteNowPlaying::commandNumber(command);
}

std::optional<QStringList> AdapterCommandLine::commandArguments(
    const NowPlayingCommand& command, const std::optional<NowPlayingInfo>& current,
    const QString& scriptPath, const QString& frameworkPath) {
    if (const auto number = mediaRemoteCommand(command)) {
        return QStringList{scriptPath, frameworkPath, QStringLiteral("send"),
                           QString::number(*number)};
    }

    double target = command.seconds;
    if (command.kind == NowPlayingCommand::Kind::seek) {
        // A relative seek of -10 s at 60 s becomes 50 s; without a known position there is nothing
        // to add it to.
        if (!current || !current->elapsed) {
            return std::nullopt;
        }
        target = *current->elapsed + command.seconds;
    }
    if (!std::isfinite(target)) {
        return std::nullopt;
    }
    target = std::max(target, 0.0);
    if (current && current->duration && std::isfinite(*current->duration)) {
        // Stops half a second before the end: 250 s in a 200 s track gives 199.5 s. The inner
        // maximum keeps a 0.3 s track at 0 instead of -0.2.
        target = std::min(target, std::max(*current->duration - 0.5, 0.0));
    }

    // Outside the int64 range nothing is sent rather than a wrapped number.
    const double microseconds = std::round(target * 1'000'000.0);
    if (!(microseconds < 9.2e18)) {
        return std::nullopt;
    }
    return QStringList{scriptPath, frameworkPath, QStringLiteral("seek"),
                       QString::number(static_cast<qint64>(microseconds))};
}

}  // namespace orbly
