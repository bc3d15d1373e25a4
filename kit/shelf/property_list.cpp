/*
 * Reads one string from the top-level dictionary of a property list, XML or binary, and writes a
 * one-entry XML list. topLevelString picks the reader by the leading bytes, and both readers
 * settle on the first entry whose key matches, giving nothing if its value is not a string. The
 * binary reader first checks the trailer and stores its sizes in fields; the lookups of objects,
 * counts and strings then rely on those checked values to stay inside the data. Writing escapes
 * key and value, and refuses text that XML cannot carry unchanged.
 */
#include "kit/shelf/property_list.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <limits>

namespace orbly::PropertyList {
namespace {

// --- XML ----------------------------------------------------------------------------------

// Reads the value element the reader stands on; a text when it is <string>, otherwise the
// element is skipped. False when the XML is broken.
bool readValue(QXmlStreamReader& xml, std::optional<QString>& text) {
    if (xml.name() == u"string") {
        // An element nested inside the string raises a reader error, so the value is refused
        // rather than flattened.
        const QString value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError()) {
            return false;
        }
        text = value;
        return true;
    }
    // Moves to the end of the element, so the caller's next read finds the following key and not a
    // child of this value.
    xml.skipCurrentElement();
    return !xml.hasError();
}

std::optional<QString> xmlTopLevelString(QByteArrayView bytes, QStringView key) {
    QXmlStreamReader xml(QByteArray(bytes.data(), bytes.size()));
    if (!xml.readNextStartElement()) {
        return std::nullopt;
    }
    // The plist wrapper is optional here: a document whose root is the dict itself is read too.
    if (xml.name() == u"plist" && !xml.readNextStartElement()) {
        return std::nullopt;
    }
    if (xml.name() != u"dict") {
        return std::nullopt;
    }
    std::optional<QString> found;
    bool haveFound = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") {
            return std::nullopt;
        }
        const QString name = xml.readElementText();
        if (xml.hasError() || !xml.readNextStartElement()) {
            return std::nullopt;  // a key without a value
        }
        std::optional<QString> text;
        if (!readValue(xml, text)) {
            return std::nullopt;
        }
        // Tracked apart from the text, because a first match that is not a string leaves found
        // empty and a later duplicate key must not replace it. The loop runs on after a match, so
        // a broken later entry still fails the whole read.
        if (!haveFound && name == key) {
            found = text;
            haveFound = true;
        }
    }
    // The rest of the document must be well-formed too.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return std::nullopt;
    }
    return found;
}

// --- Binary -------------------------------------------------------------------------------

class BinaryReader {
public:
    explicit BinaryReader(QByteArrayView bytes) : bytes_(bytes) {}

    std::optional<QString> topLevelString(QStringView key) {
        constexpr qsizetype headerSize = 8;
        constexpr qsizetype trailerSize = 32;
        if (bytes_.size() < headerSize + trailerSize || !bytes_.startsWith("bplist00")) {
            return std::nullopt;
        }
        // The trailer is the last 32 bytes: in a 100-byte file it begins at 68, and its last
        // number fills bytes 92 to 99.
        const std::uint64_t trailer = static_cast<std::uint64_t>(bytes_.size() - trailerSize);
        offsetSize_ = byteAt(trailer + 6);
        referenceSize_ = byteAt(trailer + 7);
        objectCount_ = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        tableOffset_ = number(trailer + 24, 8);
        // These checks carry the bounds of all later reads. The table has to fit between header
        // and trailer; dividing the room by the entry size avoids a product that could overflow.
        // With the trailer at 68, the table at 60 and 2-byte offsets, at most 4 objects pass.
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8 || objectCount_ == 0 ||
            top >= objectCount_ || tableOffset_ < headerSize || tableOffset_ > trailer ||
            objectCount_ > (trailer - tableOffset_) / offsetSize_) {
            return std::nullopt;
        }
        const auto dictionary = object(top);
        if (!dictionary || (byteAt(*dictionary) >> 4) != 0xD) {
            return std::nullopt;
        }
        std::uint64_t entries = 0;
        std::uint64_t start = 0;
        // A dictionary holds all key references first, then all value references, so an entry
        // takes two. With 2 entries of 1-byte references starting at 10, the keys are at 10 and 11
        // and their values at 12 and 13.
        if (!count(*dictionary, entries, start) || entries > (tableOffset_ - start) / (2 * referenceSize_)) {
            return std::nullopt;
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t keyReference = number(start + i * referenceSize_, referenceSize_);
            // A key that is not a readable string compares unequal and is passed over.
            if (string(keyReference) != key) {
                continue;
            }
            const std::uint64_t valueReference = number(start + (entries + i) * referenceSize_, referenceSize_);
            return string(valueReference);
        }
        return std::nullopt;
    }

private:
    unsigned byteAt(std::uint64_t at) const { return static_cast<unsigned char>(bytes_[static_cast<qsizetype>(at)]); }

    // A big-endian unsigned number of `size` bytes (1…8); callers keep it in bounds.
    std::uint64_t number(std::uint64_t at, unsigned size) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            // The bytes 0x01 0x2C give (1 << 8) | 0x2C = 300.
            value = (value << 8) | byteAt(at + i);
        }
        return value;
    }

    // Where the object lies: inside the object area, before the offset table.
    std::optional<std::uint64_t> object(std::uint64_t reference) const {
        if (reference >= objectCount_) {
            return std::nullopt;
        }
        // In bounds because reference is below objectCount_, whose table was checked to fit. With
        // the table at 60 and 2-byte offsets, reference 3 is read from bytes 66 and 67.
        const std::uint64_t offset = number(tableOffset_ + reference * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableOffset_) {
            return std::nullopt;
        }
        return offset;
    }

    // The element count of a string, array or dictionary at `at` and where its contents
    // begin: the marker's low nibble, or after it an integer object when that is 0xF.
    bool count(std::uint64_t at, std::uint64_t& value, std::uint64_t& start) const {
        const unsigned low = byteAt(at) & 0xF;
        if (low != 0xF) {
            value = low;
            start = at + 1;
            return true;
        }
        // The integer's marker byte must itself lie before the offset table.
        if (at + 2 > tableOffset_) {
            return false;
        }
        const unsigned marker = byteAt(at + 1);
        // Accepts integer markers 0x10 to 0x13, whose low nibble is the power of two of the size:
        // 1, 2, 4 or 8 bytes.
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) {
            return false;
        }
        const unsigned size = 1u << (marker & 0xF);
        if (at + 2 + size > tableOffset_) {
            return false;
        }
        // For the bytes 0x5F 0x10 0x14 the size is 1, the count 20, and the contents start at at +
        // 3. A marker of 0x53 instead returns above with count 3 and start at + 1.
        value = number(at + 2, size);
        start = at + 2 + size;
        return true;
    }

    // An ASCII (0x5) or UTF-16 (0x6) string object.
    std::optional<QString> string(std::uint64_t reference) const {
        const auto at = object(reference);
        if (!at) {
            return std::nullopt;
        }
        const unsigned type = byteAt(*at) >> 4;
        std::uint64_t length = 0;
        std::uint64_t start = 0;
        if ((type != 0x5 && type != 0x6) || !count(*at, length, start)) {
            return std::nullopt;
        }
        // Cannot wrap below zero: count leaves start at or before the table. The length is then
        // checked against this room before memory is reserved for it.
        const std::uint64_t available = tableOffset_ - start;
        if (type == 0x5) {
            if (length > available) {
                return std::nullopt;
            }
            QString text;
            text.reserve(static_cast<qsizetype>(length));
            for (std::uint64_t i = 0; i < length; ++i) {
                const unsigned c = byteAt(start + i);
                if (c > 0x7F) {
                    return std::nullopt;
                }
                text.append(QChar(static_cast<char16_t>(c)));
            }
            return text;
        }
        // The length counts 16-bit units, not bytes. Halving the room, instead of doubling a
        // length taken from the data, avoids overflow.
        if (length > available / 2) {
            return std::nullopt;
        }
        QString text;
        text.reserve(static_cast<qsizetype>(length));
        for (std::uint64_t i = 0; i < length; ++i) {
            text.append(QChar(static_cast<char16_t>(number(start + 2 * i, 2))));
        }
        return text;
    }

    // A view, not a copy, so the bytes must outlive the reader.
    QByteArrayView bytes_;
    // This and the fields below are filled by topLevelString; object, count and string must not
    // run before its checks have passed.
    unsigned offsetSize_ = 0;
    unsigned referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t tableOffset_ = 0;
};

// --- Writing ------------------------------------------------------------------------------

bool isXmlCharacter(char32_t c) {
    // Leaves out what XML 1.0 does not allow even when escaped: control characters other than tab,
    // LF and CR, the surrogates, and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<QString> escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextCodePoint(text, i);
        // A lone surrogate comes back as U+FFFD: refuse it rather than change the text.
        if (!isXmlCharacter(c) || (c == text::kReplacementCharacter && text.at(start) != QChar(0xFFFD))) {
            return std::nullopt;
        }
        switch (c) {
        case U'&': out += QLatin1String("&amp;"); break;
        case U'<': out += QLatin1String("&lt;"); break;
        case U'>': out += QLatin1String("&gt;"); break;
        // A raw CR would be read back as a line feed.
        case U'\r': out += QLatin1String("&#13;"); break;
        // Copies every unit the code point took, so a surrogate pair stays whole.
        default: out += text.sliced(start, i - start); break;
        }
    }
    return out;
}

}  // namespace

std::optional<QString> topLevelString(QByteArrayView bytes, QStringView key) {
    // Tests the prefix without the version digits, so a binary list of another version is refused
    // by BinaryReader and not tried as XML.
    if (bytes.startsWith("bplist")) {
        return BinaryReader(bytes).topLevelString(key);
    }
    return xmlTopLevelString(bytes, key);
}

// Yields nothing if either text has a character XML cannot hold. The result has the shape
// xmlTopLevelString reads: a plist around a dict with one key and its string.
std::optional<QByteArray> xmlDictionary(QStringView key, QStringView value) {
    const auto escapedKey = escaped(key);
    const auto escapedValue = escaped(value);
    if (!escapedKey || !escapedValue) {
        return std::nullopt;
    }
    const QString document = QStringLiteral(
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n"
                                 "<dict>\n"
                                 "\t<key>") +
                             *escapedKey + QStringLiteral("</key>\n\t<string>") + *escapedValue +
                             QStringLiteral("</string>\n</dict>\n</plist>\n");
    return document.toUtf8();
}

}  // namespace orbly::PropertyList
