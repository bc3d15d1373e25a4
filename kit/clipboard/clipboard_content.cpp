/*
 * Models one clipboard entry as text, a link, an image description or a list of files, and decides
 * whether a copied string is a link or text. The factories fill the fields their kind uses, and
 * later reads switch on the kind. Text and links also carry a size, a normalisation flag and a
 * hash worked out once at creation, which keeps later comparisons cheap. Equality treats
 * canonically equivalent Unicode strings as the same, and hashing must follow the same rule, so
 * the two have to change together.
 */
#include "kit/clipboard/clipboard_content.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/json.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <QHashFunctions>
#include <QUrl>

#include <algorithm>

namespace orbly {
namespace {

// Counted in graphemes, like the title limit below. A longer address is not refused altogether;
// fromText keeps it as plain text.
constexpr qsizetype kMaxLinkCharacters = 4096;
constexpr qsizetype kMaxTitleCharacters = 200;

// Used in both directions. ClipboardCodec writes these names to the history, so renaming one makes
// documents that hold the old name fail to decode.
struct KindName {
    ClipboardContent::Kind kind;
    const char16_t* raw;
};
constexpr KindName kKindNames[] = {
    {ClipboardContent::Kind::text, u"text"},
    {ClipboardContent::Kind::url, u"url"},
    {ClipboardContent::Kind::image, u"image"},
    {ClipboardContent::Kind::files, u"files"},
};

// Code points below U+0300 are all unchanged by NFC and start no composition, so text
// made only of them is already in NFC.
bool isTriviallyNormalized(QStringView text) {
    // Surrogates lie above the limit, so text with an emoji counts as not trivially normalised and
    // takes the slower path, which is still correct.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// Normalises as a last resort. Two different strings that are both in NFC already cannot be
// equivalent, while U+00E9 and "e" followed by U+0301 differ as stored and become equal in NFC.
bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    if (isTriviallyNormalized(a) && isTriviallyNormalized(b)) {
        return false;
    }
    return text::nfc(a) == text::nfc(b);
}

// Hashes the NFC form, so that strings canonicallyEqual accepts get the same hash for the same
// seed.
std::size_t normalizedHash(const QString& text, std::size_t seed) {
    return isTriviallyNormalized(text) ? ::qHash(text, seed) : ::qHash(text::nfc(text), seed);
}

// Trailing slashes are ignored: "/a/b/" gives "b". A path of slashes alone shrinks to "/" and is
// returned as that, and a path without a slash is returned whole.
QString lastPathComponent(const QString& path) {
    QStringView view = path;
    while (view.size() > 1 && view.endsWith(u'/')) {
        view.chop(1);
    }
    if (view == u"/") {
        return QStringLiteral("/");
    }
    const qsizetype slash = view.lastIndexOf(u'/');
    return (slash < 0 ? view : view.sliced(slash + 1)).toString();
}

// Accepts the full unsigned 64-bit range, which a fingerprint needs. The library keeps signed and
// unsigned integers as separate types, so a non-negative signed value is accepted as well.
std::optional<std::uint64_t> unsignedField(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (it->is_number_unsigned()) {
        return it->get<std::uint64_t>();
    }
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return std::nullopt;
}

}  // namespace

nlohmann::json toJson(const ClipboardImageInfo& info) {
    return nlohmann::json{{"pixelWidth", info.pixelWidth},
                          {"pixelHeight", info.pixelHeight},
                          {"byteCount", info.byteCount},
                          {"fingerprint", info.fingerprint}};
}

std::optional<ClipboardImageInfo> clipboardImageInfoFromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_number_integer()) {
            return std::nullopt;
        }
        // Reading a larger unsigned value as signed would wrap it to a negative number, so it is
        // refused first.
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return it->get<std::int64_t>();
    };
    const auto width = integer("pixelWidth");
    const auto height = integer("pixelHeight");
    const auto bytes = integer("byteCount");
    const auto fingerprint = unsignedField(value, "fingerprint");
    if (!width || !height || !bytes || !fingerprint) {
        return std::nullopt;
    }
    return ClipboardImageInfo{*width, *height, *bytes, *fingerprint};
}

namespace ClipboardFingerprint {

// An FNV-1a hash over evenly spaced bytes, with the length mixed in at the end. Skipped bytes have
// no influence, so equal fingerprints do not prove equal data.
std::uint64_t hash(QByteArrayView data, std::int64_t samples) {
    constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    const std::uint64_t n = static_cast<std::uint64_t>(data.size());
    const std::uint64_t count = static_cast<std::uint64_t>(std::max<std::int64_t>(samples, 1));
    // For 1000 bytes and 300 samples the stride is 3 and 334 bytes are read, so the sample count
    // is a guide and not a cap. With fewer bytes than samples the division gives 0, which is
    // raised to 1 because the loop would otherwise never advance.
    const std::uint64_t stride = std::max<std::uint64_t>(n / count, 1);
    std::uint64_t h = kOffsetBasis;
    // Read as unsigned, since a signed byte of 0x80 or more would spread its sign into the upper
    // bits of the hash.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (std::uint64_t i = 0; i < n; i += stride) {
        h ^= bytes[i];
        h *= kPrime;
    }
    return (h ^ n) * kPrime;
}

}  // namespace ClipboardFingerprint

// Matches the hash that text() stores for an empty string.
ClipboardContent::ClipboardContent() : normalizedHash_(::qHash(QString())) {}

ClipboardContent ClipboardContent::text(QString text) {
    ClipboardContent content;
    content.kind_ = Kind::text;
    content.utf8Size_ = clipboard_text::utf8Length(text);
    content.isNormalized_ = isTriviallyNormalized(text);
    content.normalizedHash_ = content.isNormalized_ ? ::qHash(text) : ::qHash(text::nfc(text));
    // Moved last, because the size, the flag and the hash above are all read from the same string.
    content.string_ = std::move(text);
    return content;
}

// Takes the link as given and does not check it; fromText calls isLink first. Building on text()
// fills the size and hash in the same way.
ClipboardContent ClipboardContent::url(QString link) {
    ClipboardContent content = text(std::move(link));
    content.kind_ = Kind::url;
    return content;
}

ClipboardContent ClipboardContent::image(ClipboardImageInfo info) {
    ClipboardContent content;
    content.kind_ = Kind::image;
    content.image_ = info;
    return content;
}

ClipboardContent ClipboardContent::files(QStringList paths) {
    ClipboardContent content;
    content.kind_ = Kind::files;
    content.paths_ = std::move(paths);
    return content;
}

// Expects trimmed input, since white space anywhere, even at the ends, rules a link out.
bool ClipboardContent::isLink(QStringView trimmed) {
    if (trimmed.isEmpty() || clipboard_text::containsWhitespace(trimmed)) {
        return false;
    }
    // A string never has more graphemes than UTF-16 units, so the cheap size test spares the count
    // for ordinary lengths.
    if (trimmed.size() > kMaxLinkCharacters && text::graphemeCount(trimmed) > kMaxLinkCharacters) {
        return false;
    }
    const QUrl url(trimmed.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    // A mailto link has no host; its address is in the path. Schemes other than these three, such
    // as ftp, are treated as text.
    if (scheme == u"mailto") {
        return !url.path().isEmpty();
    }
    return false;
}

// Blank text gives nothing. A link is stored trimmed, while other text keeps its surrounding white
// space so that pasting returns it as copied.
std::optional<ClipboardContent> ClipboardContent::fromText(const QString& copied) {
    const QString trimmed = text::trimmed(copied);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (isLink(trimmed)) {
        return url(trimmed);
    }
    return text(copied);
}

QString ClipboardContent::plainText() const {
    switch (kind_) {
    case Kind::text:
    case Kind::url:
        return string_;
    case Kind::image:
        return QStringLiteral("image %1\u00D7%2").arg(image_.pixelWidth).arg(image_.pixelHeight);
    case Kind::files:
        return paths_.join(u'\n');
    }
    return {};
}

QString ClipboardContent::summary() const {
    switch (kind_) {
    case Kind::text: {
        // Stays the whole string when no line has visible text; otherwise the first such line is
        // chosen, so "\n  \n  foo" is shown as "foo".
        QStringView chosen = string_;
        for (const QStringView line : clipboard_text::lines(string_)) {
            if (!line.isEmpty() && !clipboard_text::trimmedHorizontally(line).isEmpty()) {
                chosen = line;
                break;
            }
        }
        return text::graphemePrefix(clipboard_text::trimmedHorizontally(chosen), kMaxTitleCharacters);
    }
    case Kind::url:
        return string_;
    case Kind::image:
        return L10n::format(QStringLiteral("Image %lld \u00D7 %lld"),
                            {static_cast<long long>(image_.pixelWidth),
                             static_cast<long long>(image_.pixelHeight)});
    case Kind::files:
        if (paths_.isEmpty()) {
            return {};
        }
        if (paths_.size() == 1) {
            return lastPathComponent(paths_.front());
        }
        // Three paths starting with "/a/b.txt" give "b.txt + 2 more". The casts match the %lld
        // placeholder.
        return L10n::format(QStringLiteral("%@ + %lld more"),
                            {lastPathComponent(paths_.front()), static_cast<long long>(paths_.size() - 1)});
    }
    return {};
}

bool operator==(const ClipboardContent& a, const ClipboardContent& b) {
    if (a.kind_ != b.kind_) {
        return false;
    }
    switch (a.kind_) {
    case ClipboardContent::Kind::text:
    case ClipboardContent::Kind::url:
        if (a.string_ == b.string_) {
            return true;
        }
        // Equivalent strings have equal hashes, so different hashes settle the matter, as do two
        // strings already in NFC that differ. Equal hashes alone prove nothing, so the full
        // comparison below is still needed.
        if (a.normalizedHash_ != b.normalizedHash_ || (a.isNormalized_ && b.isNormalized_)) {
            return false;
        }
        return text::nfc(a.string_) == text::nfc(b.string_);
    case ClipboardContent::Kind::image:
        return a.image_ == b.image_;
    case ClipboardContent::Kind::files:
        // Paths are compared pairwise, so the same files in another order are a different content.
        if (a.paths_.size() != b.paths_.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a.paths_.size(); ++i) {
            if (!canonicallyEqual(a.paths_[i], b.paths_[i])) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Starts from the kind, so a text and a link with the same string, which are unequal, normally
// hash apart.
std::size_t ClipboardContent::hashValue(std::size_t seed) const {
    seed = ::qHash(static_cast<int>(kind_), seed);
    switch (kind_) {
    case Kind::text:
    case Kind::url:
        // Mixes the stored hash with the seed, which avoids normalising the string again.
        return ::qHash(normalizedHash_, seed);
    case Kind::image:
        return qHashMulti(seed, image_.pixelWidth, image_.pixelHeight, image_.byteCount, image_.fingerprint);
    case Kind::files:
        seed = ::qHash(paths_.size(), seed);
        for (const QString& path : paths_) {
            // Each result seeds the next path, which makes the order count, and the normalised
            // form keeps the hash in step with the path comparison in operator==.
            seed = normalizedHash(path, seed);
        }
        return seed;
    }
    return seed;
}

QString toString(ClipboardContent::Kind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return QString::fromUtf16(entry.raw);
        }
    }
    return {};
}

std::optional<ClipboardContent::Kind> clipboardContentKindFromString(QStringView rawValue) {
    for (const KindName& entry : kKindNames) {
        if (rawValue == QStringView(entry.raw)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
