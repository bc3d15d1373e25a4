#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orbly {

// Size and fingerprint of a captured image; its bytes live in the image store.
struct ClipboardImageInfo {
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::int64_t byteCount = 0;
    std::uint64_t fingerprint = 0;

    bool operator==(const ClipboardImageInfo&) const = default;
};

// {"byteCount", "fingerprint", "pixelHeight", "pixelWidth"}, all integers and required.
nlohmann::json toJson(const ClipboardImageInfo& info);
std::optional<ClipboardImageInfo> clipboardImageInfoFromJson(const nlohmann::json& value);

// The fingerprint that tells two captured images apart: FNV-1a over a sample of the
// bytes, then the length.
namespace ClipboardFingerprint {
// Hashes every stride-th byte, stride = size / samples (at least 1); a count below 1
// counts as 1. A count of at least the size hashes every byte.
std::uint64_t hash(QByteArrayView data, std::int64_t samples);
}  // namespace ClipboardFingerprint

// What was copied: text, a web or mail link, an image, or a list of files.
class ClipboardContent {
public:
    enum class Kind { text, url, image, files };

    // Empty text.
    ClipboardContent();

    static ClipboardContent text(QString text);
    // A link, stored as given (fromText trims it first).
    static ClipboardContent url(QString link);
    static ClipboardContent image(ClipboardImageInfo info);
    static ClipboardContent files(QStringList paths);

    // Copied text as content: nothing for blank text, a link when the trimmed text passes
    // the link test, otherwise the text as copied.
    static std::optional<ClipboardContent> fromText(const QString& copied);

    // Whether a trimmed text is a link: no white space, at most 4,096 characters, and an
    // http(s) URL with a host or a mailto URL with an address.
    static bool isLink(QStringView trimmed);

    Kind kind() const { return kind_; }
    bool isTextual() const { return kind_ == Kind::text || kind_ == Kind::url; }

    // The string of text and links; empty for the others.
    const QString& string() const { return string_; }
    // The image info; zeros for the others.
    const ClipboardImageInfo& imageInfo() const { return image_; }
    // The paths of files; empty for the others.
    const QStringList& paths() const { return paths_; }

    // Length of the string of text and links in UTF-8 bytes (0 for the others).
    qsizetype utf8Size() const { return utf8Size_; }

    // The content as one unlocalised text: the string, "image 640×480", or the paths one
    // per line.
    QString plainText() const;
    // The localised one-line title the card shows.
    QString summary() const;

    // Text and links compare by canonical equivalence, case-sensitive.
    friend bool operator==(const ClipboardContent& a, const ClipboardContent& b);
    // The case number, then the payload; equal contents hash alike.
    std::size_t hashValue(std::size_t seed) const;

private:
    Kind kind_ = Kind::text;
    QString string_;
    ClipboardImageInfo image_;
    QStringList paths_;
    qsizetype utf8Size_ = 0;
    // Hash of the string's NFC form, so equal-looking texts hash alike and most unequal
    // ones are told apart without normalising.
    std::size_t normalizedHash_ = 0;
    bool isNormalized_ = true;
};

inline std::size_t qHash(const ClipboardContent& content, std::size_t seed = 0) {
    return content.hashValue(seed);
}

inline constexpr std::array<ClipboardContent::Kind, 4> kAllClipboardContentKinds = {
    ClipboardContent::Kind::text, ClipboardContent::Kind::url, ClipboardContent::Kind::image,
    ClipboardContent::Kind::files};

QString toString(ClipboardContent::Kind kind);
std::optional<ClipboardContent::Kind> clipboardContentKindFromString(QStringView rawValue);

}  // namespace orbly
