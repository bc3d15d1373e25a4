/*
 * Lets a colour be a key in both Qt's and the standard library's hashed containers.
 */
#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>

namespace orbly {

// A calendar's colour: sRGB channels from 0 to 1.
struct EventColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const EventColor&) const = default;
};

// Has to cover the same channels as operator==, so that equal colours hash alike.
inline std::size_t qHash(const EventColor& color, std::size_t seed = 0) noexcept {
    return qHashMulti(seed, color.red, color.green, color.blue);
}

}  // namespace orbly

template <>
struct std::hash<orbly::EventColor> {
    std::size_t operator()(const orbly::EventColor& color) const noexcept { return orbly::qHash(color); }
};
