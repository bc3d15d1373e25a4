#pragma once

#include "kit/clipboard/clipboard_color.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

// The colour the screen colour picker sampled, with what its card shows: the three
// notations, the contrast against white and black and the accessibility grade.
struct ColorCard {
    ClipboardColor color;

    ColorCard() = default;
    // Opaque, recorded as hex; channels clamped to 0…255.
    ColorCard(std::int64_t red, std::int64_t green, std::int64_t blue);
    // sRGB components 0…1, as the picker delivers them, each through `channel`.
    static ColorCard fromComponents(double red, double green, double blue);
    // A component as an 8-bit channel: not finite → 0, capped at 1, × 255, rounded half
    // away from zero, clamped to 0…255 (0.5 → 128).
    static int channel(double component);

    QString text(ClipboardColor::Format format) const;
    QString hex() const { return text(ClipboardColor::Format::hex); }
    QString rgb() const { return text(ClipboardColor::Format::rgb); }
    QString hsl() const { return text(ClipboardColor::Format::hsl); }

    // WCAG 2.0 contrast ratios, 1…21.
    double contrastOnWhite() const;
    double contrastOnBlack() const;
    // Dark text when black contrasts at least as well as white.
    bool prefersDarkText() const;

    // "AAA" from 7, "AA" from 4.5, "AA Large" from 3; nothing below 3.
    static std::optional<QString> contrastGrade(double ratio);
    // "4.5:1": one decimal with a full stop whatever the user's locale.
    static QString contrastText(double ratio);

    bool operator==(const ColorCard&) const = default;
};

}  // namespace orbly
