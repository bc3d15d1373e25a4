// orbly-nowplaying-helper: the app's now-playing helper.
//
//   orbly-nowplaying-helper stream --micros --debounce=40
//   orbly-nowplaying-helper send 2|4|5
//   orbly-nowplaying-helper seek <µs>
//
// Exit status: 0 when a stream is asked to end (SIGTERM) or a command was delivered; 1 when
// the bus connection is lost or a command reached no player; 2 for words it does not take.
//
// This program links no Qt: each click on a media control starts a one-shot run, and
// loading Qt took longer than the whole call. The stream, which runs all session, is
// orbly-nowplaying-stream beside it, started in this same process (the app watches and
// ends this process id).

#include "kit/foundation/app_paths.h"
#include "platform/mpris/now_playing_helper_commands.h"
#include "platform/mpris/now_playing_helper_session_bus.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using orbly::platform::NowPlayingHelperCommand;

const char kStreamProgram[] = "orbly-nowplaying-stream";

int usage() {
    std::fputs("usage: orbly-nowplaying-helper stream --micros [--debounce=<ms>]\n"
               "       orbly-nowplaying-helper send 2|4|5\n"
               "       orbly-nowplaying-helper seek <microseconds>\n",
               stderr);
    return NowPlayingHelperCommand::usage;
}

// Replaces this program with the stream program beside it, same words; returns only on
// failure.
int stream(char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "orbly-nowplaying-helper: cannot find itself: %s\n", error.message().c_str());
        return NowPlayingHelperCommand::failed;
    }
    const std::string program = (self.parent_path() / kStreamProgram).string();
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "orbly-nowplaying-helper: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return NowPlayingHelperCommand::failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "stream") {
        return stream(argv);
    }
    const auto action = NowPlayingHelperCommand::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!action) {
        return usage();
    }
    // A bus connection that breaks shows as a failed call, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const auto bus = orbly::platform::NowPlayingHelperSessionBus::connect();
    if (!bus) {
        return NowPlayingHelperCommand::failed;
    }
    const auto folder = orbly::socketsFolder();
    return NowPlayingHelperCommand::run(*bus, *action,
                                        folder ? *folder / NowPlayingHelperCommand::playerFileName
                                               : std::filesystem::path());
}
