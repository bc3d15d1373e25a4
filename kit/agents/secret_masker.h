#pragma once

#include <string>
#include <string_view>

namespace orbly {

// Replaces credentials in a text with "•••" so that tool previews and notifications can be
// shown without exposing passwords, tokens or keys. Fixed rules, no settings, no failure:
// when a rule cannot finish within its bounds the whole text becomes the mask, never the
// text unmasked.
class SecretMasker {
public:
    SecretMasker() = delete;

    // "•••" (three U+2022).
    static constexpr std::string_view maskText = "\u2022\u2022\u2022";

    // The text with every secret it recognises masked; text without secrets comes back
    // unchanged. Safe from any thread.
    static std::string mask(std::string_view text);

    // True when the run holds at least two ASCII upper-case letters, two lower-case letters
    // and two digits: the test that tells an encoded secret from a hash or a word.
    static bool hasMixedCharacters(std::string_view run);
};

}  // namespace orbly
