#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvana {

// The one map from the system symbol names the views use ("pin.fill") to glyphs of the
// Material Icons font (Debian's fonts-material-design-icons-iconfont). A glyph is the
// font's ligature name: drawing that text in the font gives the one icon.
namespace SymbolCatalogue {

inline constexpr const char* fontFamily = "Material Icons";

// The ligature for a symbol name; nothing for an unknown name, so callers can fall back.
std::optional<QString> glyph(const QString& symbolName);
bool contains(const QString& symbolName);
// Every symbol name the catalogue knows, sorted.
QStringList names();

}  // namespace SymbolCatalogue

}  // namespace corvana
