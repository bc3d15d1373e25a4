#pragma once

#include "kit/foundation/l10n.h"

#include <QString>

namespace orbly {

// A text of the "Dictation" table, by its English form.
inline QString dictationText(const char* english) {
    return L10n::string(QStringLiteral("Dictation"), QString::fromUtf8(english));
}

// A text of the "DictationLibrary" table (the library's views and the dictation settings).
inline QString libraryText(const QString& english) {
    return L10n::string(QStringLiteral("DictationLibrary"), english);
}
inline QString libraryText(const char* english) {
    return libraryText(QString::fromUtf8(english));
}

}  // namespace orbly
