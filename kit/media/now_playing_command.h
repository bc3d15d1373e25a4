#pragma once

namespace orbly {

// A remote command for the media player. `seek` moves the playhead by `seconds` (negative
// moves back), `setPosition` to `seconds`; the other kinds carry nothing and keep 0.
struct NowPlayingCommand {
    enum class Kind { seek, setPosition, togglePlayPause, nextTrack, previousTrack };

    Kind kind = Kind::togglePlayPause;
    double seconds = 0;

    static NowPlayingCommand seek(double by) { return {Kind::seek, by}; }
    static NowPlayingCommand setPosition(double seconds) { return {Kind::setPosition, seconds}; }
    static NowPlayingCommand togglePlayPause() { return {Kind::togglePlayPause}; }
    static NowPlayingCommand nextTrack() { return {Kind::nextTrack}; }
    static NowPlayingCommand previousTrack() { return {Kind::previousTrack}; }

    // Same kind and exactly the same seconds.
    bool operator==(const NowPlayingCommand&) const = default;
};

}  // namespace orbly
