#pragma once

#include "kit/foundation/qstring_text.h"

#include <QStringView>

#include <algorithm>

namespace orbly {

// Without spaces and tabs at either end; line breaks stay. Dictation trims keys and
// recognised text this way in several places.
inline QStringView trimmedOfSpacesAndTabs(QStringView text) {
    return text::trimmedWhere(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

// Code-point order, never locale-aware. UTF-16 order differs from it only where a
// surrogate meets a unit from U+E000 up, so surrogates are moved above those units.
inline bool codePointLess(QStringView a, QStringView b) {
    const auto rank = [](char16_t unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            return static_cast<std::uint32_t>(unit) + 0x2000;
        }
        return unit >= 0xE000 ? static_cast<std::uint32_t>(unit) - 0x800 : static_cast<std::uint32_t>(unit);
    };
    // Only the first differing unit decides; equal units need no ranking.
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const auto [at, other] = std::mismatch(x, x + common, y);
    if (at == x + common) {
        return a.size() < b.size();
    }
    return rank(*at) < rank(*other);
}

}  // namespace orbly
