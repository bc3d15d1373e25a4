#pragma once

#include "kit/foundation/l10n.h"

#include <QString>

namespace orbly {

// A text of the "Dictation" table, by its English form.
inline QString dictationText(const char* english) {
    return L10n::string(QStringLiteral("Dictation"), QString::fromUtf8(english));
}

}  // namespace orbly
