#pragma once

#include <optional>

namespace orbly {
struct JarLayout;
}

namespace orbly {

// Whether the now-playing machinery should run at all.
struct NowPlayingActivity {
    bool systemAsleep = false;
    bool displaysAsleep = false;
    bool screenLocked = false;
    bool sessionInactive = false;
    bool jarEnabled = false;

    // What the jar layout says about now playing, read from the layout by its owner.
    struct JarFacts {
        // `enabled` of the home jar's stored state; none when the layout stores none.
        std::optional<bool> homeStoredEnabled;
        // The panel's tabs include the home tab.
        bool panelShowsHomeTab = false;
        // The ear sources include now playing.
        bool earsShowNowPlaying = false;
    };

    bool isActive() const {
        return jarEnabled && !systemAsleep && !displaysAsleep && !screenLocked &&
               !sessionInactive;
    }

    // A disabled home jar wins; otherwise now playing shows in the panel or in the ears.
    static bool jarEnabledIn(const JarFacts& facts) {
        if (facts.homeStoredEnabled == false) {
            return false;
        }
        return facts.panelShowsHomeTab || facts.earsShowNowPlaying;
    }

    // The same, read from the jar layout: a stored home state, the panel's tabs, the ears.
    static bool jarEnabledIn(const JarLayout& layout);

    bool operator==(const NowPlayingActivity&) const = default;
};

}  // namespace orbly
