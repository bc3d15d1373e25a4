#pragma once

namespace orbly {

// Where the pointer is, as far as the hover state machine cares.
enum class HoverZone {
    none,    // not on the surface
    centre,  // on the notch or its open panel
    ear,     // on an ear or a showing ear peek
};

}  // namespace orbly
