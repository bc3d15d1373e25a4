/*
 * Turns a sampled colour into 8-bit channels and rates its legibility against white and black.
 * fromComponents rounds through channel first, so the notations and contrast ratios are worked out
 * from the stored colour, not the raw sample.
 */
#include "kit/extras/color_card.h"

#include "kit/foundation/printf_format.h"

#include <algorithm>
#include <cmath>

namespace orbly {

ColorCard::ColorCard(std::int64_t red, std::int64_t green, std::int64_t blue)
    : color(red, green, blue, 1, ClipboardColor::Format::hex) {}

ColorCard ColorCard::fromComponents(double red, double green, double blue) {
    return ColorCard(channel(red), channel(green), channel(blue));
}

int ColorCard::channel(double component) {
    if (!std::isfinite(component)) {
        return 0;
    }
    // Capping before the cast below keeps huge components within int range.
    const double scaled = std::min(component, 1.0) * 255;
    if (scaled <= 0) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::round(scaled)), 0, 255);
}

QString ColorCard::text(ClipboardColor::Format format) const {
    return color.formatted(format);
}

double ColorCard::contrastOnWhite() const {
    // White has luminance 1, hence 1 + 0.05 on top; a black card gives 1.05 / 0.05 = 21.
    return 1.05 / (color.rgbColor().luminance() + 0.05);
}

double ColorCard::contrastOnBlack() const {
    return color.rgbColor().contrastOnBlack();
}

bool ColorCard::prefersDarkText() const {
    return contrastOnBlack() >= contrastOnWhite();
}

std::optional<QString> ColorCard::contrastGrade(double ratio) {
    if (ratio >= 7) {
        return QStringLiteral("AAA");
    }
    if (ratio >= 4.5) {
        return QStringLiteral("AA");
    }
    if (ratio >= 3) {
        return QStringLiteral("AA Large");
    }
    return std::nullopt;
}

// A failed format gives an empty text.
QString ColorCard::contrastText(double ratio) {
    // No locale: the C form of the number.
    const QList<FormatArg> args{FormatArg(ratio)};
    return formatPrintf(QStringLiteral("%.1f:1"), args, nullptr).value_or(QString());
}

}  // namespace orbly
