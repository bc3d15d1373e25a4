#pragma once

namespace orbly {

// Registers the expanded panel's and the home tab's models under Orbly.Home (once per
// process): the frame, the clock, the battery, the ear peek and its marquee.
void registerPanelHomeQmlTypes();

}  // namespace orbly
