#pragma once

namespace orbly {

// How many live-activity chips fit in the ears beside the notch, and how wide each ear is.
struct EarStrip {
    static constexpr int maxChips = 3;
    static constexpr double chipStep = 28;     // side width per additional full chip
    static constexpr double glyphStep = 14;    // side width per additional glyph chip
    static constexpr double maxSideWidth = 120;

    int fullChips = 0;
    int glyphChips = 0;
    double sideWidth = 0;

    // Lays out `count` activities (at most maxChips) on ears at least `baseWidth` wide, with
    // `availableRoom` beside the notch (held to 0...maxSideWidth; NaN counts as the most).
    static EarStrip fit(int count, double baseWidth, double availableRoom);

    bool operator==(const EarStrip&) const = default;
};

}  // namespace orbly
