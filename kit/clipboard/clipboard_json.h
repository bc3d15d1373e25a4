#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

// The JSON text functions behind recognising copied JSON and its Format and Minify
// actions. "Blank" is exactly tab, line feed, carriage return and space.
namespace orbly::ClipboardJSON {

// Whether the first and last non-blank characters are "{" and "}", or "[" and "]".
bool looksLikeContainer(QStringView text);
bool looksLikeContainer(std::string_view utf8);

// Exactly one JSON object or array (a strict single-pass syntax check that builds no
// values, so it is cheap enough for every copied text up to 1 MiB).
bool isValid(QStringView text);
bool isValid(std::string_view utf8);

// Re-serialised with sorted keys, one member per line and "key": value; nothing when the
// text is not valid JSON or cannot be read back (over-deep nesting, text that is not UTF-8).
std::optional<QString> pretty(QStringView text);

// The text without blanks outside strings; key order and number forms stay as written.
// Nothing when the text is not valid JSON.
std::optional<QString> minify(QStringView text);

}  // namespace orbly::ClipboardJSON
