#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orbly::platform {

// The now-playing helper's one-shot runs: "send 2|4|5" (PlayPause, Next, Previous) and
// "seek <µs>" (SetPosition on the current track). They reach the player the stream
// follows, named in the player file; when that names none or its owner is gone, the
// player that plays; else nothing.
//
// Standard C++ only: a one-shot run is a program of its own that never loads Qt, whose
// start-up alone would take most of the time a click may take to reach the player.
struct NowPlayingHelperCommand {
    struct Send {
        std::string method;
        bool operator==(const Send&) const = default;
    };
    struct Seek {
        std::int64_t micros;
        bool operator==(const Seek&) const = default;
    };
    using Action = std::variant<Send, Seek>;

    enum Exit { ok = 0, failed = 1, usage = 2 };

    static constexpr std::string_view namePrefix = "org.mpris.MediaPlayer2.";
    // A proxy that mirrors the other players: never followed, never reached.
    static constexpr std::string_view proxyName = "org.mpris.MediaPlayer2.playerctld";
    static constexpr std::string_view noTrackID = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
    // In the sockets folder: the bus name of the player the stream follows.
    static constexpr const char* playerFileName = "nowplaying-player";
    static constexpr int callTimeoutMs = 3000;

    // What a one-shot run asks of the session bus.
    class Bus {
    public:
        virtual ~Bus() = default;
        virtual bool hasOwner(const std::string& name) = 0;
        // The names on the bus in the bus's order; none when they cannot be listed.
        virtual std::optional<std::vector<std::string>> names() = 0;
        // The player's PlaybackStatus; none when it cannot be read.
        virtual std::optional<std::string> playbackStatus(const std::string& name) = 0;
        // Its Metadata's "mpris:trackid" when that is a valid object path, else empty;
        // none when the metadata cannot be read.
        virtual std::optional<std::string> trackID(const std::string& name) = 0;
        // A method of the player interface without arguments; true when it answered.
        virtual bool call(const std::string& name, const std::string& method) = 0;
        virtual bool setPosition(const std::string& name, const std::string& trackID, std::int64_t micros) = 0;
    };

    // An MPRIS player's name other than the proxy's.
    static bool isFollowable(std::string_view name);

    // The command words after the program name; none for words it does not take.
    static std::optional<Action> parse(const std::vector<std::string>& words);

    // Runs the action and answers the exit status.
    static int run(Bus& bus, const Action& action, const std::filesystem::path& playerFile);

    // The player to reach: the one in the file while its name has an owner, else the
    // first that plays; empty for none.
    static std::string target(Bus& bus, const std::filesystem::path& playerFile);
};

}  // namespace orbly::platform
