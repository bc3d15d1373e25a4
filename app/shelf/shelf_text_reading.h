#pragma once

#include <QString>

#include <optional>

namespace orbly::ShelfTextReading {

// The helper installed beside the app: libexec/orbly/ next to the executable's bin/.
QString installedHelperPath();

// The text the helper reads in the picture: its lines joined by line feeds, untrimmed;
// empty when there is none, nothing when the helper fails.
std::optional<QString> recognizeFileText(const QString& picture, const QString& helper = installedHelperPath());

}  // namespace orbly::ShelfTextReading
