#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orbly {

// The user's own recognition engine: an executable talked to through its standard input
// and output, or a server on a Unix-domain stream socket. Set by hand in the settings
// under "dictation.engine.external"; nothing in the app writes it.
struct DictationExternalEngineConfiguration {
    static constexpr qsizetype maxDataBytes = 16384;  // the stored JSON
    static constexpr qsizetype maxNameLength = 120;   // characters
    static constexpr qsizetype maxPathBytes = 1024;   // UTF-8 bytes
    static constexpr qsizetype maxArgumentCount = 64;
    static constexpr qsizetype maxArgumentBytes = 4096;  // UTF-8 bytes each

    struct Transport {
        enum class Kind { process, unixSocket };

        Kind kind = Kind::process;
        QString path;
        QStringList arguments;  // process only

        static Transport process(QString path, QStringList arguments) {
            return {Kind::process, std::move(path), std::move(arguments)};
        }
        static Transport unixSocket(QString path) { return {Kind::unixSocket, std::move(path), {}}; }

        bool operator==(const Transport&) const = default;
    };

    // Why a configuration cannot be used.
    enum class Problem { disabled, relativePath, emptyPath, insideAppBundle };

    bool enabled = false;
    QString name;
    Transport transport;

    // The stored JSON object {"enabled", "name", "transport": {"process": {"path",
    // "arguments"}} or {"unixSocket": {"path"}}}, all keys required. Nothing for no data,
    // more than maxDataBytes, data that does not decode, or a configuration that is not
    // well formed; bad data is never reported.
    static std::optional<DictationExternalEngineConfiguration> decode(const std::optional<QByteArray>& data);

    // The limits: name length and control characters, argument count, size and line
    // breaks, and a path that is empty or absolute and plain (no empty, "." or ".."
    // piece, no control character). The path is not trimmed here.
    bool isWellFormed() const;

    // Disabled first, then the path trimmed of spaces and tabs: empty, relative, or one of
    // the app's own files. `installRoot`, when given, is the folder holding "bin/Orbly" and
    // "libexec/orbly/": the app's executable and everything under "libexec/orbly/" are
    // refused like a path inside the app's bundle.
    std::optional<Problem> validate(const std::optional<QString>& installRoot = std::nullopt) const;
    bool isUsable(const std::optional<QString>& installRoot = std::nullopt) const {
        return !validate(installRoot).has_value();
    }

    bool operator==(const DictationExternalEngineConfiguration&) const = default;
};

// Who may own the engine's files. Owners and the user are user ids; root is 0.
namespace DictationExternalPathTrust {

// Owned by the user or root, and writable by neither group nor others.
bool isTrustedExecutable(std::uint32_t owner, std::uint32_t mode, std::uint32_t user);
// Owned by the user or root.
bool isTrustedSocket(std::uint32_t owner, std::uint32_t user);
// Owned by the user or root, and not writable by others unless the sticky bit is set.
bool isTrustedDirectory(std::uint32_t owner, std::uint32_t mode, std::uint32_t user);

}  // namespace DictationExternalPathTrust

}  // namespace orbly
