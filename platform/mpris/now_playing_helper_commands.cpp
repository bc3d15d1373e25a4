/*
 * Turns command words into an action, picks the player it is meant for and carries it out through
 * the Bus interface. parse works on the words alone; run then asks target for a name and sends
 * either a plain method call or a position. An empty name from target means no player, which run
 * reports as failed.
 */
#include "platform/mpris/now_playing_helper_commands.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/text.h"

#include <algorithm>
#include <charconv>

namespace orbly::platform {

bool NowPlayingHelperCommand::isFollowable(std::string_view name) {
    // The bare prefix is refused: at least one character must follow it.
    return name.starts_with(namePrefix) && name.size() > namePrefix.size() && name != proxyName;
}

std::optional<NowPlayingHelperCommand::Action> NowPlayingHelperCommand::parse(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        return std::nullopt;
    }
    const std::string& word = words[1];
    if (words[0] == "send") {
        if (word == "2") {
            return Send{"PlayPause"};
        }
        if (word == "4") {
            return Send{"Next"};
        }
        if (word == "5") {
            return Send{"Previous"};
        }
        return std::nullopt;
    }
    if (words[0] == "seek") {
        // Decimal digits only: no sign, no space, nothing beyond the int64 range.
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // Nineteen digits are the length of the int64 maximum, 9223372036854775807. The length
        // test alone lets 9999999999999999999 through; from_chars then reports it as out of range
        // and the words are refused.
        if (word.empty() || word.size() > 19 || !std::ranges::all_of(word, digit)) {
            return std::nullopt;
        }
        std::int64_t micros = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), micros);
        if (error != std::errc() || end != word.data() + word.size()) {
            return std::nullopt;
        }
        return Seek{micros};
    }
    return std::nullopt;
}

std::string NowPlayingHelperCommand::target(Bus& bus, const std::filesystem::path& playerFile) {
    if (const auto noted = readFile(playerFile, 1024)) {
        std::string name = text::trimmed(*noted);
        // The noted name must pass the same test as the listed ones, so a file naming the proxy
        // falls through to the search.
        if (isFollowable(name) && bus.hasOwner(name)) {
            return name;
        }
    }
    const auto names = bus.names();
    if (!names) {
        return {};
    }
    for (const std::string& name : *names) {
        if (!isFollowable(name)) {
            continue;
        }
        // An unreadable status is none, which never equals "Playing", so that player is passed
        // over and the search goes on.
        if (bus.playbackStatus(name) == "Playing") {
            return name;
        }
    }
    return {};
}

int NowPlayingHelperCommand::run(Bus& bus, const Action& action, const std::filesystem::path& playerFile) {
    const std::string name = target(bus, playerFile);
    if (name.empty()) {
        return failed;
    }
    if (const auto* send = std::get_if<Send>(&action)) {
        return bus.call(name, send->method) ? ok : failed;
    }
    // SetPosition names the track it applies to; without one the player would ignore it.
    const auto track = bus.trackID(name);
    if (!track || track->empty() || *track == noTrackID) {
        return failed;
    }
    // Action has only two alternatives and Send has returned above, so std::get finds a Seek here.
    return bus.setPosition(name, *track, std::get<Seek>(action).micros) ? ok : failed;
}

}  // namespace orbly::platform
