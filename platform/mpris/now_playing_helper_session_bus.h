#pragma once

#include "platform/mpris/now_playing_helper_commands.h"

#include <memory>

struct DBusConnection;

namespace orbly::platform {

// The one-shot runs' session bus through libdbus: blocking calls, each with the MPRIS
// time-out. Names and paths are checked before they reach libdbus, which would end the
// process on an invalid one.
class NowPlayingHelperSessionBus final : public NowPlayingHelperCommand::Bus {
public:
    // Connected to the session bus; none when it cannot be (the reason on stderr).
    static std::unique_ptr<NowPlayingHelperSessionBus> connect();
    ~NowPlayingHelperSessionBus() override;
    NowPlayingHelperSessionBus(const NowPlayingHelperSessionBus&) = delete;
    NowPlayingHelperSessionBus& operator=(const NowPlayingHelperSessionBus&) = delete;

    bool hasOwner(const std::string& name) override;
    std::optional<std::vector<std::string>> names() override;
    std::optional<std::string> playbackStatus(const std::string& name) override;
    std::optional<std::string> trackID(const std::string& name) override;
    bool call(const std::string& name, const std::string& method) override;
    bool setPosition(const std::string& name, const std::string& trackID, std::int64_t micros) override;

private:
    explicit NowPlayingHelperSessionBus(DBusConnection* connection) : connection_(connection) {}

    DBusConnection* connection_;
};

}  // namespace orbly::platform
