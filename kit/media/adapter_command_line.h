#pragma once

#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orbly {

// The command lines of the now-playing helper: the interpreter followed by these arguments.
struct AdapterCommandLine {
    AdapterCommandLine() = delete;

    static constexpr QLatin1String interpreterPath{"/usr/bin/perl"};

    // script, framework, "stream", "--micros", "--debounce=40".
    static QStringList streamArguments(const QString& scriptPath, const QString& frameworkPath);

    // 2 play/pause, 4 next, 5 previous; none for seek and setPosition.
    static std::optional<std::uint32_t> mediaRemoteCommand(const NowPlayingCommand& command);

    // One one-shot run: script, framework, then "send" and the command number, or "seek" and
    // the target in whole microseconds, held to 0...duration − 0.5 s. None when no run is to
    // be made: a relative seek without a known position, or a target that is not finite or
    // does not fit in microseconds.
    static std::optional<QStringList> commandArguments(const NowPlayingCommand& command,
                                                       const std::optional<NowPlayingInfo>& current,
                                                       const QString& scriptPath,
                                                       const QString& frameworkPath);
};

}  // namespace orbly
