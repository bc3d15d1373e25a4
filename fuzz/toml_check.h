#pragma once

// A small TOML 1.0 reader for the fuzz targets: it judges whether a TOML reader loads a
// text (syntax, escapes, numbers and dates, and the rules against defining a key or table
// twice) and gives the top-level `notify` when it is an array of strings. It builds no
// document. Where it errs it errs strict, so a file it accepts is one any reader loads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbly::fuzz {

struct TomlCheck {
    bool loads = false;
    // The top-level "notify" when it is an array of strings.
    std::optional<std::vector<std::string>> notify;
    // Whether the top level has a "notify" key at all, in any form.
    bool hasNotify = false;
};

TomlCheck checkToml(std::string_view text);

}  // namespace orbly::fuzz
