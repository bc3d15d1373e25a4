#pragma once

namespace orbly {

// A remote command the notch sends back to a player.
struct NowPlayingCommand {
    enum class Kind { seek, setPosition, togglePlayPause, nextTrack, previousTrack };

    Kind kind = Kind::togglePlayPause;
    // seek: the offset (negative moves back); setPosition: the absolute position. Seconds;
    // 0 for the other kinds.
    double seconds = 0;

    static constexpr NowPlayingCommand seek(double by) { return {Kind::seek, by}; }
    static constexpr NowPlayingCommand setPosition(double position) {
        return {Kind::setPosition, position};
    }
    static constexpr NowPlayingCommand togglePlayPause() { return {Kind::togglePlayPause, 0}; }
    static constexpr NowPlayingCommand nextTrack() { return {Kind::nextTrack, 0}; }
    static constexpr NowPlayingCommand previousTrack() { return {Kind::previousTrack, 0}; }

    bool hasPayload() const { return kind == Kind::seek || kind == Kind::setPosition; }

    // Whether a compiled script of this command can be reused: only the commands whose
    // script text never changes.
    bool cachesScript() const { return !hasPayload(); }

    // Same kind and, for seek and setPosition, exactly the same seconds.
    bool operator==(const NowPlayingCommand& other) const {
        return kind == other.kind && (!hasPayload() || seconds == other.seconds);
    }
};

}  // namespace orbly
