#pragma once

// What the fuzz targets share: a check that stops the run with a message (libFuzzer
// saves the input that broke it; the corpus replay test fails with the message), and a
// reader that takes small choices off the front of an input.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace orbly::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const char* target, const char* what) {
    if (!condition) {
        fail(target, what);
    }
}

// The bytes of one input, with choices taken off its front.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() {
        if (bytes_.isEmpty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(bytes_.front());
        bytes_ = bytes_.sliced(1);
        return value;
    }

    QByteArrayView rest() const { return bytes_; }
    QString restAsText() const { return QString::fromUtf8(bytes_); }

private:
    QByteArrayView bytes_;
};

// For a stored file's codec: a decoded value encodes, decodes back to itself, and encodes
// again to the same bytes. `encode` gives std::optional<std::string>, `decode` an
// optional value.
template <class Value, class Encode, class Decode>
void requireStableRoundTrip(const char* target, const Value& value, Encode encode, Decode decode) {
    const std::optional<std::string> encoded = encode(value);
    require(encoded.has_value(), target, "a decoded value does not encode");
    const auto again = decode(*encoded);
    require(again.has_value(), target, "an encoded value does not decode");
    require(*again == value, target, "a value changes across encoding and decoding");
    require(encode(*again) == encoded, target, "encoding is not stable");
}

}  // namespace orbly::fuzz
