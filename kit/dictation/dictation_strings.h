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
    const auto rank = [](QChar c) {
        const char16_t unit = c.unicode();
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            return static_cast<std::uint32_t>(unit) + 0x2000;
        }
        return unit >= 0xE000 ? static_cast<std::uint32_t>(unit) - 0x800 : static_cast<std::uint32_t>(unit);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](QChar x, QChar y) { return rank(x) < rank(y); });
}

}  // namespace orbly
