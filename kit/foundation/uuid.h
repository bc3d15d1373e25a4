#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbly {

// A UUID in the text form files use: upper-case hex with dashes, no braces
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); read in either case.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) UUID from the system's random source.
    static Uuid random();
    // The 8-4-4-4-12 form in either case; nothing for anything else (braces included).
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace orbly
