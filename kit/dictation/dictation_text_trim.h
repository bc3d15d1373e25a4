#pragma once

#include "kit/foundation/qstring_text.h"

#include <QStringView>

namespace orbly {

// Without spaces and tabs at either end; line breaks stay. Dictation trims keys and
// recognised text this way in several places.
inline QStringView trimmedOfSpacesAndTabs(QStringView text) {
    return text::trimmedWhere(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

}  // namespace orbly
