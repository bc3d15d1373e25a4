#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace orbly::platform {

// The now-playing helper's one-shot runs: "send 2|4|5" (PlayPause, Next, Previous) and
// "seek <µs>" (SetPosition on the current track). They reach the player the stream
// follows, named in the player file; when that names none or its owner is gone, the
// player that plays; else nothing.
struct NowPlayingHelperCommand {
    struct Send {
        QString method;
        bool operator==(const Send&) const = default;
    };
    struct Seek {
        std::int64_t micros;
        bool operator==(const Seek&) const = default;
    };
    using Action = std::variant<Send, Seek>;

    enum Exit { ok = 0, failed = 1, usage = 2 };

    // The command words after the program name; none for words it does not take.
    static std::optional<Action> parse(const QStringList& words);

    // Runs the action on the session bus and answers the exit status.
    static int run(QDBusConnection bus, const Action& action, const std::filesystem::path& playerFile);

    // The player to reach: the one in the file while its name has an owner, else the
    // first that plays; empty for none.
    static QString target(QDBusConnection bus, const std::filesystem::path& playerFile);
};

}  // namespace orbly::platform
