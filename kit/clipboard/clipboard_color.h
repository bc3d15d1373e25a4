#pragma once

#include "kit/media/rgb_color.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// A colour as the clipboard, the colour picker and the colour card read and write it:
// 8-bit channels, an opacity and the notation it was written in.
struct ClipboardColor {
    enum class Format { hex, rgb, hsl };

    int red = 0;
    int green = 0;
    int blue = 0;
    double alpha = 1;
    Format source = Format::hex;

    ClipboardColor() = default;
    // Clamps channels to 0…255 and a finite alpha to 0…1; a non-finite alpha becomes 1.
    ClipboardColor(std::int64_t red, std::int64_t green, std::int64_t blue, double alpha,
                   Format source);

    // Hex (#rgb, #rgba, #rrggbb, #rrggbbaa) or functional rgb()/rgba()/hsl()/hsla()
    // notation, trimmed and in any case; nothing for anything else.
    static std::optional<ClipboardColor> parse(QStringView text);

    // The colour's text in a notation: "#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)",
    // with an alpha pair or the rgba/hsla forms when it is not opaque.
    QString formatted(Format format) const;

    bool isOpaque() const { return alpha >= 0.9995; }
    RGBColor rgbColor() const;

    bool operator==(const ClipboardColor&) const = default;
};

inline constexpr std::array<ClipboardColor::Format, 3> kAllClipboardColorFormats = {
    ClipboardColor::Format::hex, ClipboardColor::Format::rgb, ClipboardColor::Format::hsl};

QString toString(ClipboardColor::Format format);
std::optional<ClipboardColor::Format> clipboardColorFormatFromString(QStringView rawValue);

}  // namespace orbly
