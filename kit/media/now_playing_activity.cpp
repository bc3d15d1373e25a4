/*
 * Boils a jar layout down to the facts that the JarFacts overload decides on; a home jar without a
 * stored state does not count as disabled.
 */
#include "kit/media/now_playing_activity.h"

#include "kit/notch/jar_layout.h"

namespace orbly {

bool NowPlayingActivity::jarEnabledIn(const JarLayout& layout) {
    JarFacts facts;
    if (const auto stored = layout.states.find(Jar::home); stored != layout.states.end()) {
        facts.homeStoredEnabled = stored->second.enabled;
    }
    facts.panelShowsHomeTab = layout.showsTab(NotchTab::home);
    facts.earsShowNowPlaying = layout.earSources().contains(ActivitySource::nowPlaying);
    return jarEnabledIn(facts);
}

}  // namespace orbly
