#pragma once

#include "kit/foundation/app_paths.h"

#include <QString>
#include <QStringView>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orbly {

// The client side of the scripts-and-builds channel: where the socket and the `orbly`
// tool live, the tool's text, and the zsh snippet that reports long-running commands
// through it. Constants and pure functions; nothing here touches the file system.
namespace CustomActivityChannel {

inline const QString socketName = QStringLiteral("activity.sock");
inline const QString toolName = QStringLiteral("orbly");
// The tool runs as its owner's program only.
inline constexpr mode_t toolFileMode = 0700;

// The app's folder, which holds the tool in "bin".
std::optional<std::filesystem::path> directoryPath(const PathEnvironment& env = PathEnvironment::system());
// The activity socket in the sockets folder; the tool computes the same path itself.
std::optional<std::filesystem::path> socketPath(const PathEnvironment& env = PathEnvironment::system());
// <app folder>/bin/orbly.
std::optional<std::filesystem::path> toolPath(const PathEnvironment& env = PathEnvironment::system());

// Whether a Unix-domain socket may be bound at the path: fewer than 104 UTF-8 bytes.
bool fitsSocketPath(QStringView path);

// One single-quoted word for sh and zsh; a quote inside becomes '\''.
QString shellQuote(QStringView text);

// The snippet for ~/.zshrc that reports commands running `thresholdSeconds` or longer
// through the tool at `toolPath`.
QString zshHook(const QString& toolPath, std::int64_t thresholdSeconds);

// The tool: a POSIX sh script that sends one request line and exits 0 (ok), 1 (error
// reply), 2 (usage) or 3 (no socket or no answer).
const QString& script();

}  // namespace CustomActivityChannel

}  // namespace orbly
