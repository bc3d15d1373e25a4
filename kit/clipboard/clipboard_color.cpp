/*
 * Reads colours in hex or functional notation and writes them in any of three notations. The
 * parser trims and lower-cases the input, bounds its length and hands it to the hex or the
 * functional reader; these compare with lower-case letters alone and so depend on that first step.
 * Both readers end in the constructor, which clamps the channels and records the notation. Writing
 * starts from the stored 8-bit channels, so an HSL text is computed afresh and can differ slightly
 * from the one that was read.
 */
#include "kit/clipboard/clipboard_color.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/qstring_text.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

// One table serves both directions of the name conversion. A format without a row would give an
// empty string one way and could not be read the other way.
struct FormatName {
    ClipboardColor::Format format;
    const char16_t* name;
};
constexpr FormatName kFormatNames[] = {
    {ClipboardColor::Format::hex, u"hex"},
    {ClipboardColor::Format::rgb, u"rgb"},
    {ClipboardColor::Format::hsl, u"hsl"},
};

// Rounds halves away from zero before clamping, so 127.5 becomes 128.
std::int64_t clampedChannel(double value) {
    return clampedInt64(std::round(value), 0, 255);
}

// Expects the digits without "#" and already in lower case. They are gathered into one integer,
// which at eight digits takes 32 of its 64 bits, and then taken apart by position.
std::optional<ClipboardColor> parseHex(QStringView digits) {
    const qsizetype count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9') {
            digit = u - u'0';
        } else if (u >= u'a' && u <= u'f') {
            digit = u - u'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    // For "1a2b3c" nibble(0) shifts by 20 bits and gives 1, nibble(1) shifts by 16 and gives 10,
    // so pair(0) is 1 * 16 + 10 = 26.
    const auto nibble = [&](int index) {  // index 0 is the leftmost digit
        return static_cast<std::int64_t>((value >> (4 * (count - 1 - index))) & 0xF);
    };
    const auto pair = [&](int index) { return nibble(2 * index) * 16 + nibble(2 * index + 1); };
    using F = ClipboardColor::Format;
    if (count >= 6) {
        const double alpha = count == 8 ? static_cast<double>(pair(3)) / 255.0 : 1.0;
        return ClipboardColor(pair(0), pair(1), pair(2), alpha, F::hex);
    }
    // Multiplying by 17 doubles the digit, as the short form means: f becomes 255 (ff) and 8
    // becomes 136 (88).
    const double alpha = count == 4 ? static_cast<double>(nibble(3) * 17) / 255.0 : 1.0;
    return ClipboardColor(nibble(0) * 17, nibble(1) * 17, nibble(2) * 17, alpha, F::hex);
}

// A component on a scale: "50%" is half the scale, "90deg" and "90" the number itself.
std::optional<double> readComponent(QStringView text, double scale) {
    bool percentage = false;
    if (text.endsWith(u'%')) {
        text.chop(1);
        percentage = true;
    } else if (text.endsWith(u"deg")) {
        text.chop(3);
    }
    // Must come before toLatin1, which would otherwise turn characters outside Latin-1 into a
    // substitute instead of failing.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return std::nullopt;
        }
    }
    const QByteArray bytes = text.toLatin1();
    const std::optional<double> number =
        parseCDouble(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    // Multiplying before dividing keeps 50% of 255 at exactly 127.5.
    const double value = percentage ? *number * scale / 100.0 : *number;
    // A finite number can still overflow in the multiplication: 1e307% on a scale of 255 becomes
    // infinite.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<ClipboardColor> parseFunctional(QStringView text) {
    using F = ClipboardColor::Format;
    struct Prefix {
        const char16_t* text;
        F format;
    };
    // The bracket is part of each prefix, so "rgb(" does not match "rgba(" and the order of the
    // rows does not matter.
    constexpr Prefix kPrefixes[] = {
        {u"rgba(", F::rgb}, {u"rgb(", F::rgb}, {u"hsla(", F::hsl}, {u"hsl(", F::hsl}};
    for (const Prefix& prefix : kPrefixes) {
        const QStringView start(prefix.text);
        if (!text.startsWith(start) || !text.endsWith(u')')) {
            continue;
        }
        if (text.size() < start.size() + 1) {
            return std::nullopt;
        }
        QString inner = text.sliced(start.size(), text.size() - start.size() - 1).toString();
        // Makes the separators equal: "rgb(255 0 0 / 50%)" and "rgba(255, 0, 0, 0.5)" both give
        // four components with the same alpha. The count decides whether there is an alpha, not
        // the "a" in the name.
        inner.replace(u'/', u' ').replace(u',', u' ');
        // Split at any white space, Unicode's included.
        QStringList components;
        QString current;
        for (const QChar c : inner) {
            if (c.isSpace()) {
                if (!current.isEmpty()) {
                    components.append(current);
                    current.clear();
                }
            } else {
                current.append(c);
            }
        }
        if (!current.isEmpty()) {
            components.append(current);
        }
        if (components.size() != 3 && components.size() != 4) {
            return std::nullopt;
        }
        double alpha = 1;
        if (components.size() == 4) {
            const std::optional<double> a = readComponent(components[3], 1);
            if (!a || *a < 0 || *a > 1) {
                return std::nullopt;
            }
            alpha = *a;
        }
        if (prefix.format == F::rgb) {
            double channels[3];
            for (int i = 0; i < 3; ++i) {
                const std::optional<double> v = readComponent(components[i], 255);
                // A channel out of range rejects the colour instead of being clamped: 300 is
                // refused, while 100% gives exactly 255 and passes.
                if (!v || *v < 0 || *v > 255) {
                    return std::nullopt;
                }
                channels[i] = *v;
            }
            return ClipboardColor(clampedChannel(channels[0]), clampedChannel(channels[1]),
                                  clampedChannel(channels[2]), alpha, F::rgb);
        }
        // A percentage hue is a share of the full circle, so 50% is 180 degrees. On the scale of
        // 100, "50%" and "50" mean the same saturation or lightness.
        const std::optional<double> hue = readComponent(components[0], 360);
        const std::optional<double> saturation = readComponent(components[1], 100);
        const std::optional<double> lightness = readComponent(components[2], 100);
        if (!hue || !saturation || !lightness || *saturation < 0 || *saturation > 100 ||
            *lightness < 0 || *lightness > 100) {
            return std::nullopt;
        }
        // The hue is an angle and wraps instead of being refused: 750 becomes 30. The result of
        // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become
        // 330.
        double wrapped = std::fmod(*hue, 360.0);
        if (wrapped < 0) {
            wrapped += 360.0;
        }
        const RGBColor rgb = RGBColor::fromHSL(wrapped / 360.0, *saturation / 100.0, *lightness / 100.0);
        return ClipboardColor(clampedChannel(rgb.red * 255), clampedChannel(rgb.green * 255),
                              clampedChannel(rgb.blue * 255), alpha, F::hsl);
    }
    return std::nullopt;
}

// Pads to two digits, so 10 gives "0A". Callers pass 0 to 255; a larger value would widen the pair
// and shift the digits after it.
QString hexPair(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// Alpha for the rgba and hsla forms: two decimals at most, "0" and "1" without a point.
QString alphaText(double alpha) {
    // An alpha of 0.996 rounds to 1 and is written "1", although isOpaque is false for it and the
    // rgba or hsla form is used.
    const double rounded = std::round(alpha * 100) / 100;
    if (rounded == std::floor(rounded)) {
        return QString::number(static_cast<int>(rounded));
    }
    return QString::number(rounded, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// Clamps while the channels are still 64 bits wide, so a huge value becomes 255 and cannot wrap
// when narrowed to int. The finite test comes before the clamp because clamping would pass a NaN
// through.
ClipboardColor::ClipboardColor(std::int64_t red, std::int64_t green, std::int64_t blue,
                               double alpha, Format source)
    : red(static_cast<int>(std::clamp<std::int64_t>(red, 0, 255))),
      green(static_cast<int>(std::clamp<std::int64_t>(green, 0, 255))),
      blue(static_cast<int>(std::clamp<std::int64_t>(blue, 0, 255))),
      alpha(std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0),
      source(source) {}

std::optional<ClipboardColor> ClipboardColor::parse(QStringView input) {
    // The local variable has the same name as the namespace, but a name before "::" is looked up
    // among namespaces and types, so the helpers are still found.
    const QString text = text::lowercased(text::trimmed(input));
    const qsizetype characters = text::graphemeCount(text);
    // Four characters is the shortest valid form, "#" with three digits. The upper bound stops
    // long clipboard text before it is split and read.
    if (characters < 4 || characters > 64) {
        return std::nullopt;
    }
    if (text.startsWith(u'#')) {
        return parseHex(QStringView(text).sliced(1));
    }
    return parseFunctional(text);
}

QString ClipboardColor::formatted(Format format) const {
    const bool opaque = isOpaque();
    switch (format) {
    case Format::hex: {
        QString out = QStringLiteral("#") + hexPair(red) + hexPair(green) + hexPair(blue);
        if (!opaque) {
            // An alpha of 0.5 gives 127.5, rounded to 128 and written "80"; read back it is 128 /
            // 255, about 0.502.
            out += hexPair(clampedChannel(alpha * 255));
        }
        return out;
    }
    case Format::rgb:
        if (opaque) {
            return QStringLiteral("rgb(%1, %2, %3)").arg(red).arg(green).arg(blue);
        }
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(red).arg(green).arg(blue).arg(alphaText(alpha));
    case Format::hsl: {
        const RGBColor::HSL hsl = rgbColor().hsl();
        std::int64_t hue = saturatingInt64(std::round(hsl.hue * 360));
        // A hue just below a full turn can round up: 0.999 gives 359.64, then 360, which is the
        // same angle as 0.
        if (hue == 360) {
            hue = 0;
        }
        const std::int64_t saturation = saturatingInt64(std::round(hsl.saturation * 100));
        const std::int64_t lightness = saturatingInt64(std::round(hsl.lightness * 100));
        if (opaque) {
            // The percent sign after a placeholder is literal. The inserted values contain no
            // percent sign, so chained arg calls cannot mistake them for placeholders.
            return QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(saturation).arg(lightness);
        }
        return QStringLiteral("hsla(%1, %2%, %3%, %4)")
            .arg(hue)
            .arg(saturation)
            .arg(lightness)
            .arg(alphaText(alpha));
    }
    }
    return {};
}

RGBColor ClipboardColor::rgbColor() const {
    return {red / 255.0, green / 255.0, blue / 255.0};
}

QString toString(ClipboardColor::Format format) {
    for (const FormatName& entry : kFormatNames) {
        if (entry.format == format) {
            return QString::fromUtf16(entry.name);
        }
    }
    return {};
}

// The match is exact and case-sensitive: "HEX" gives nothing.
std::optional<ClipboardColor::Format> clipboardColorFormatFromString(QStringView rawValue) {
    for (const FormatName& entry : kFormatNames) {
        if (rawValue == QStringView(entry.name)) {
            return entry.format;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
