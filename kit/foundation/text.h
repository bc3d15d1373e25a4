#pragma once

#include <string_view>

// Unicode text helpers over UTF-8. Every area counts, cuts, folds and classifies text
// through these, so "characters" mean the same thing everywhere.
namespace orbly::text {

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace orbly::text
