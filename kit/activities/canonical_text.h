#pragma once

#include "kit/foundation/qstring_text.h"

#include <QString>

#include <optional>

// Activity texts compare by Unicode canonical equivalence, so an "é" typed precomposed and
// one built from "e" and a combining accent are the same title.
namespace orbly::canonical {

inline bool equal(const QString& a, const QString& b) {
    return a == b || text::nfc(a) == text::nfc(b);
}

inline bool equal(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a || !b) {
        return a.has_value() == b.has_value();
    }
    return equal(*a, *b);
}

}  // namespace orbly::canonical
