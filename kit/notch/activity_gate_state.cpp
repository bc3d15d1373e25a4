/*
 * Decides from the layout alone whether now-playing information has a place to appear.
 */
#include "kit/notch/activity_gate_state.h"

#include "kit/notch/jar_layout.h"

namespace orbly {

bool ActivityGateState::wantsNowPlaying(const JarLayout& layout) {
    return layout.showsTab(NotchTab::home) || layout.earSources().contains(ActivitySource::nowPlaying);
}

}  // namespace orbly
