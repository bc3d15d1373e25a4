#pragma once

namespace orbly {

struct JarLayout;

// Whether the computer is idle for the user, and whether anything on screen wants
// now-playing information. The activity gate sets and clears each flag.
struct ActivityGateState {
    bool systemAsleep = false;
    bool displayAsleep = false;
    bool screenLocked = false;
    bool sessionInactive = false;
    bool nowPlayingWanted = true;

    // Any of the four idle flags is set; nowPlayingWanted takes no part.
    bool isPaused() const { return systemAsleep || displayAsleep || screenLocked || sessionInactive; }
    bool mayRun() const { return !isPaused(); }

    // The panel shows the home tab or the ears may show now playing.
    static bool wantsNowPlaying(const JarLayout& layout);

    bool operator==(const ActivityGateState&) const = default;
};

}  // namespace orbly
