/*
 * Parses JSON bytes into a tree of spans, works out where text can be inserted or cut, and renders
 * new values to match. A JSONSpanParser walks the bytes once by recursive descent, moving one
 * shared cursor, and the first failure offset ends the parse. The resulting tree holds offsets and
 * not bytes, so detectLayout and removalRange need the very bytes that were parsed. A usual edit
 * parses, detects the layout, renders a JSONOut with it and asks for a splice or a range. Offsets
 * go stale once the text is edited, so parse again before the next edit.
 */
#include "kit/agents/span_json.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace orbly {

JSONSpanValue::Object::Object() = default;
JSONSpanValue::Object::Object(const Object&) = default;
// The noexcept on the moves matters: a growing std::vector moves its elements only if that cannot
// throw, and would otherwise copy whole subtrees of nested values.
JSONSpanValue::Object::Object(Object&&) noexcept = default;
JSONSpanValue::Object& JSONSpanValue::Object::operator=(const Object&) = default;
JSONSpanValue::Object& JSONSpanValue::Object::operator=(Object&&) noexcept = default;
JSONSpanValue::Object::~Object() = default;


bool JSONSpanValue::Object::operator==(const Object& other) const { return members == other.members; }
bool JSONSpanValue::Array::operator==(const Array& other) const { return elements == other.elements; }
// Equality includes position, so the same value at two places in a text differs. For numbers the
// span is all that can differ: 1 and 2 at the same offsets compare equal.
bool JSONSpanValue::operator==(const JSONSpanValue& other) const {
    return start == other.start && end == other.end && kind == other.kind;
}

bool JSONOut::Object::operator==(const Object& other) const { return members == other.members; }
bool JSONOut::Array::operator==(const Array& other) const { return elements == other.elements; }
// Compares content recursively. Member order counts, because the members are a vector and not a
// map.
bool JSONOut::operator==(const JSONOut& other) const { return kind == other.kind; }

QString JSONSpanError::description() const {
    return QStringLiteral("invalid JSON at byte offset %1").arg(offset);
}

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no hex digit, which readHex4 turns into a failure at that
// character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Picks the shortest UTF-8 form for the scalar. U+20AC falls in the three-byte branch: 0xE0 | 2,
// 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. The scalar must not be a surrogate, which
// readUnicodeEscape ensures by replacing unpaired ones first.
void appendUtf8(QByteArray& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.append(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.append(static_cast<char>(0xC0 | (scalar >> 6)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.append(static_cast<char>(0xE0 | (scalar >> 12)));
        out.append(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (scalar >> 18)));
        out.append(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// The reader's working state for one text. Every read function returns false after
// recording the failure offset; nothing is returned in part.
class JSONSpanParser {
public:
    explicit JSONSpanParser(QByteArrayView bytes) : bytes_(bytes) {
        // The cursor starts behind the byte-order mark but the view is not shortened, so offsets
        // keep counting from the first byte of the file. The casts are needed because char may be
        // signed and would then never equal 0xEF.
        if (bytes_.size() >= 3 && static_cast<unsigned char>(bytes_[0]) == 0xEF &&
            static_cast<unsigned char>(bytes_[1]) == 0xBB && static_cast<unsigned char>(bytes_[2]) == 0xBF) {
            pos_ = 3;
        }
    }

    std::expected<JSONSpanValue, JSONSpanError> parseDocument() {
        skipSpace();
        JSONSpanValue root;
        if (!readValue(root)) {
            return std::unexpected(JSONSpanError{failure_});
        }
        skipSpace();
        // One root value is the whole document. In "1 2" the root ends at 1, the space is skipped
        // and the parse fails at offset 2.
        if (pos_ < size()) {
            return std::unexpected(JSONSpanError{pos_});
        }
        return root;
    }

private:
    std::int64_t size() const { return bytes_.size(); }
    char at(std::int64_t offset) const { return bytes_[offset]; }

    // Returns false so that callers can write "return fail(...)". Every caller gives up at once,
    // so the recorded offset is not overwritten by a later one.
    bool fail(std::int64_t offset) {
        failure_ = offset;
        return false;
    }

    void skipSpace() {
        while (pos_ < size() && isJsonSpace(at(pos_))) {
            ++pos_;
        }
    }

    // Chooses the reader by the first byte, which the cursor must already be on, with spaces
    // skipped. The span is taken around the reader call, so it covers quotes and brackets but no
    // surrounding space. On failure `out` may be half filled and has to be dropped, as the callers
    // do.
    bool readValue(JSONSpanValue& out) {
        if (pos_ >= size()) {
            return fail(size());
        }
        const std::int64_t start = pos_;
        const char c = at(pos_);
        bool ok = false;
        if (c == '"') {
            JSONSpanValue::String string;
            ok = readString(string.text);
            out.kind = std::move(string);
        } else if (c == '[') {
            ok = readArray(out);
        } else if (c == '{') {
            ok = readObject(out);
        } else if (c == 't') {
            ok = readLiteral("true");
            out.kind = JSONSpanValue::Bool{true};
        } else if (c == 'f') {
            ok = readLiteral("false");
            out.kind = JSONSpanValue::Bool{false};
        } else if (c == 'n') {
            ok = readLiteral("null");
            out.kind = JSONSpanValue::Null{};
        } else {
            // Any other first byte lands here too. A stray "}" or letter is then refused by
            // readNumber at its own offset, so no separate error branch is needed.
            ok = readNumber();
            out.kind = JSONSpanValue::Number{};
        }
        out.start = start;
        out.end = pos_;
        return ok;
    }

    // Steps over an opening bracket. The depth is tested before the cursor moves, so the failure
    // offset is that of the bracket one too deep. The limit also bounds the recursion between
    // readValue and the container readers, and with it the stack.
    bool enter() {
        ++depth_;
        if (depth_ > kJSONSpanMaxDepth) {
            return fail(pos_);
        }
        ++pos_;
        skipSpace();
        return true;
    }

    bool readArray(JSONSpanValue& out) {
        if (!enter()) {
            return false;
        }
        JSONSpanValue::Array array;
        // An empty array is accepted only here, before the loop. After a comma the loop demands a
        // value, so "[1,]" fails at offset 3, on the bracket.
        if (pos_ < size() && at(pos_) == ']') {
            ++pos_;
        } else {
            for (;;) {
                skipSpace();
                JSONSpanValue element;
                if (!readValue(element)) {
                    return false;
                }
                array.elements.push_back(std::move(element));
                skipSpace();
                if (pos_ >= size()) {
                    return fail(size());
                }
                const char c = at(pos_);
                if (c == ',') {
                    ++pos_;
                    continue;
                }
                if (c == ']') {
                    ++pos_;
                    break;
                }
                return fail(pos_);
            }
        }
        // Undone only on success: a failure ends the whole parse, so the depth no longer matters
        // then.
        --depth_;
        out.kind = std::move(array);
        return true;
    }

    bool readObject(JSONSpanValue& out) {
        if (!enter()) {
            return false;
        }
        JSONSpanValue::Object object;
        if (pos_ < size() && at(pos_) == '}') {
            ++pos_;
        } else {
            for (;;) {
                if (pos_ >= size()) {
                    return fail(size());
                }
                // This check runs for the first key and again after each comma, so it refuses both
                // unquoted keys and a trailing comma, as in {"a":1,}, where it stops at the
                // closing brace.
                if (at(pos_) != '"') {
                    return fail(pos_);
                }
                JSONSpanMember member;
                // Taken before readString moves the cursor, so that the member's range begins at
                // the quote.
                member.keyStart = pos_;
                if (!readString(member.key)) {
                    return false;
                }
                skipSpace();
                if (pos_ >= size()) {
                    return fail(size());
                }
                if (at(pos_) != ':') {
                    return fail(pos_);
                }
                ++pos_;
                skipSpace();
                if (!readValue(member.value)) {
                    return false;
                }
                object.members.push_back(std::move(member));
                skipSpace();
                if (pos_ >= size()) {
                    return fail(size());
                }
                const char c = at(pos_);
                if (c == ',') {
                    ++pos_;
                    skipSpace();
                    if (pos_ >= size()) {
                        return fail(size());
                    }
                    continue;
                }
                if (c == '}') {
                    ++pos_;
                    break;
                }
                return fail(pos_);
            }
        }
        --depth_;
        out.kind = std::move(object);
        return true;
    }

    bool readLiteral(QByteArrayView literal) {
        // The length is compared first because sliced must stay inside the view. A mismatch is
        // reported at the start of the word, not at the differing letter. What follows the word is
        // left to the caller: "truex" reads "true" and then fails on the "x".
        if (size() - pos_ < literal.size() || bytes_.sliced(pos_, literal.size()) != literal) {
            return fail(pos_);
        }
        pos_ += literal.size();
        return true;
    }

    // Needs at least one digit, which is what refuses "1." and "1e".
    bool readDigits() {
        if (pos_ >= size() || !isDigit(at(pos_))) {
            return fail(pos_);
        }
        while (pos_ < size() && isDigit(at(pos_))) {
            ++pos_;
        }
        return true;
    }

    bool readNumber() {
        if (at(pos_) == '-') {
            ++pos_;
        }
        if (pos_ >= size() || !isDigit(at(pos_))) {
            return fail(pos_);
        }
        // A leading zero stands alone. For "01" the number ends after the "0", and the caller then
        // fails on the "1" at offset 1.
        if (at(pos_) == '0') {
            ++pos_;
        } else if (!readDigits()) {
            return false;
        }
        if (pos_ < size() && at(pos_) == '.') {
            ++pos_;
            if (!readDigits()) {
                return false;
            }
        }
        if (pos_ < size() && (at(pos_) == 'e' || at(pos_) == 'E')) {
            ++pos_;
            if (pos_ < size() && (at(pos_) == '+' || at(pos_) == '-')) {
                ++pos_;
            }
            if (!readDigits()) {
                return false;
            }
        }
        return true;
    }

    // Reads four hex digits, most significant first: "00e9" builds 0, 0, 14 and then 14 * 16 + 9 =
    // 233. The cursor moves only when all four are good.
    bool readHex4(char32_t& out) {
        if (size() - pos_ < 4) {
            return fail(pos_);
        }
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(at(pos_ + i));
            if (digit < 0) {
                return fail(pos_ + i);
            }
            value = value * 16 + static_cast<char32_t>(digit);
        }
        pos_ += 4;
        out = value;
        return true;
    }

    // After "\u": the escaped scalar, pairing a high surrogate with a following "\uDCxx".
    bool readUnicodeEscape(QByteArray& buffer) {
        char32_t unit = 0;
        if (!readHex4(unit)) {
            return false;
        }
        char32_t scalar = unit;
        // A scalar above U+FFFF is escaped as two units, high then low, so a high one has to look
        // ahead for its partner. The six bytes are a backslash, "u" and four digits.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (size() - pos_ >= 6 && at(pos_) == '\\' && at(pos_ + 1) == 'u') {
                pos_ += 2;
                char32_t low = 0;
                if (!readHex4(low)) {
                    return false;
                }
                // For D83D and DE00 this is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. If the
                // second escape is not a low surrogate, the two together give one replacement
                // character, as both have been consumed.
                scalar = (low >= 0xDC00 && low <= 0xDFFF) ? 0x10000 + (unit - 0xD800) * 0x400 + (low - 0xDC00)
                                                          : kReplacement;
            } else {
                scalar = kReplacement;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            scalar = kReplacement;
        }
        appendUtf8(buffer, scalar);
        return true;
    }

    // Expects the cursor on the opening quote and steps over it unchecked. Bytes are gathered
    // first and converted in one go, because a character may span several bytes that cannot be
    // decoded singly. `out` is written only at the closing quote.
    bool readString(QString& out) {
        ++pos_;
        QByteArray buffer;
        for (;;) {
            if (pos_ >= size()) {
                return fail(size());
            }
            const char c = at(pos_);
            if (c == '"') {
                ++pos_;
                out = QString::fromUtf8(buffer);
                return true;
            }
            // Raw control characters must be escaped in JSON. Without the cast, bytes from 0x80 up
            // could be negative and be refused as well.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail(pos_);
            }
            if (c != '\\') {
                buffer.append(c);
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= size()) {
                return fail(size());
            }
            const char letter = at(pos_);
            ++pos_;
            switch (letter) {
            case '"':
            case '\\':
            case '/':
                buffer.append(letter);
                break;
            case 'b':
                buffer.append('\b');
                break;
            case 'f':
                buffer.append('\f');
                break;
            case 'n':
                buffer.append('\n');
                break;
            case 'r':
                buffer.append('\r');
                break;
            case 't':
                buffer.append('\t');
                break;
            case 'u':
                if (!readUnicodeEscape(buffer)) {
                    return false;
                }
                break;
            default:
                return fail(pos_);
            }
        }
    }

    // A view, not a copy: the bytes must outlive the parser. The finished tree does not refer to
    // them.
    QByteArrayView bytes_;
    std::int64_t pos_ = 0;
    int depth_ = 0;
    std::int64_t failure_ = 0;
};

// The spans of a container's items: elements, or members from key to value end.
std::vector<JSONByteRange> itemRanges(const JSONSpanValue& container) {
    std::vector<JSONByteRange> items;
    if (const auto* object = container.object()) {
        for (const JSONSpanMember& member : object->members) {
            // Starts at the key's quote, so that cutting the range takes the key along with its
            // value.
            items.push_back({member.keyStart, member.value.end});
        }
    } else if (const auto* array = container.array()) {
        for (const JSONSpanValue& element : array->elements) {
            items.push_back({element.start, element.end});
        }
    }
    return items;
}

}  // namespace

std::expected<JSONSpanValue, JSONSpanError> JSONSpanValue::parse(QByteArrayView bytes) {
    return JSONSpanParser(bytes).parseDocument();
}

const JSONSpanValue* JSONSpanValue::member(const QString& key) const {
    const Object* self = object();
    if (self == nullptr) {
        return nullptr;
    }
    // Searches from the back so that the last duplicate wins, as in most JSON readers. The pointer
    // goes into this object and dies with it or when its members change.
    for (auto it = self->members.rbegin(); it != self->members.rend(); ++it) {
        if (it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

JSONLayout JSONSpanValue::detectLayout(const JSONSpanValue& value, QByteArrayView bytes) {
    const Object* object = value.object();
    if (object == nullptr || object->members.empty()) {
        return {true, QStringLiteral("  ")};
    }
    const std::int64_t keyStart = object->members.front().keyStart;
    // Walks back from the first key to the nearest line feed, stopping short of the opening brace.
    // Between the two there is only JSON whitespace, so what follows the line feed is the indent
    // of one level. With a root at 0, a line feed at 1 and the key at 6, the unit is the four
    // bytes from 2 to 5.
    for (std::int64_t i = keyStart - 1; i > value.start; --i) {
        if (bytes[i] == '\n') {
            const QByteArrayView unit = bytes.sliced(i + 1, keyStart - i - 1);
            // A key at the very start of its line shows no indent, so two spaces are used.
            return {true, unit.isEmpty() ? QStringLiteral("  ") : QString::fromUtf8(unit)};
        }
    }
    return {false, QString()};
}

JSONSplice JSONSpanValue::appendSplice(const QString& elementText, int level,
                                       const JSONLayout& layout) const {
    if (!isObject() && !isArray()) {
        return {end, QString()};
    }
    const std::vector<JSONByteRange> items = itemRanges(*this);
    if (!items.empty()) {
        // Goes right behind the last item, so any space before the closing bracket stays where it
        // is. Appending 3 to "[1, 2]" in compact layout inserts ", 3" at offset 5 and gives "[1,
        // 2, 3]".
        return {items.back().end, QLatin1Char(',') + JSONOut::prefix(level + 1, layout) + elementText};
    }
    // An empty container has no closing line yet, so the text brings its own: "[]" becomes "[ 3 ]"
    // in compact layout.
    return {start + 1, JSONOut::prefix(level + 1, layout) + elementText + JSONOut::prefix(level, layout)};
}

JSONByteRange JSONSpanValue::removalRange(qsizetype index, int level, const JSONLayout& layout,
                                          QByteArrayView bytes) const {
    const std::vector<JSONByteRange> items = itemRanges(*this);
    if (index < 0 || index >= static_cast<qsizetype>(items.size())) {
        return {start, start};
    }
    if (items.size() == 1) {
        const std::int64_t closing = end - 1;
        // Converted to UTF-8 because the offsets count bytes, not UTF-16 units.
        const QByteArray prefix = JSONOut::prefix(level, layout).toUtf8();
        const std::int64_t after = items.front().end;
        // Takes back just what appendSplice wrote into an empty container. If "[", line feed, "]"
        // received an item, a second line feed now stands before the bracket; cutting one restores
        // the former text. If the prefix is not there, everything between the brackets goes.
        if (after + prefix.size() <= closing && bytes.sliced(after, prefix.size()) == prefix) {
            return {start + 1, after + prefix.size()};
        }
        return {start + 1, closing};
    }
    const auto i = static_cast<std::size_t>(index);
    // The first item has no comma before it, so the cut runs up to the second item, which then
    // takes over its place and indent. Later items go with the comma in front: index 1 of "[1, 2]"
    // cuts bytes 2 to 5 and leaves "[1]".
    if (i == 0) {
        return {items[0].start, items[1].start};
    }
    return {items[i - 1].end, items[i].end};
}

JSONOut JSONOut::object(std::vector<std::pair<QString, JSONOut>> members) {
    return JSONOut{Object{std::move(members)}};
}
JSONOut JSONOut::array(std::vector<JSONOut> elements) { return JSONOut{Array{std::move(elements)}}; }
JSONOut JSONOut::string(QString text) { return JSONOut{String{std::move(text)}}; }
JSONOut JSONOut::integer(std::int64_t value) { return JSONOut{Int{value}}; }

QString JSONOut::prefix(int level, const JSONLayout& layout) {
    if (!layout.pretty) {
        return QStringLiteral(" ");
    }
    // A negative level counts as zero. Level 2 with a unit of two spaces gives a line feed and
    // four spaces.
    return QLatin1Char('\n') + layout.unit.repeated(std::max(level, 0));
}

// Nothing is put before the value itself, since the caller has already placed it. `level` is that
// of the line the value starts on: items go one deeper and the closing bracket returns to it.
QString JSONOut::render(int level, const JSONLayout& layout) const {
    if (const auto* text = std::get_if<String>(&kind)) {
        return escaped(text->text);
    }
    if (const auto* number = std::get_if<Int>(&kind)) {
        return QString::number(number->value);
    }
    QStringList items;
    QChar open;
    QChar close;
    if (const auto* object = std::get_if<Object>(&kind)) {
        open = QLatin1Char('{');
        close = QLatin1Char('}');
        for (const auto& [key, value] : object->members) {
            items.append(prefix(level + 1, layout) + escaped(key) + QStringLiteral(": ") +
                         value.render(level + 1, layout));
        }
    } else {
        open = QLatin1Char('[');
        close = QLatin1Char(']');
        // Strings, integers and objects are dealt with above, so the variant can only hold an
        // Array here and std::get does not throw.
        for (const JSONOut& element : std::get<Array>(kind).elements) {
            items.append(prefix(level + 1, layout) + element.render(level + 1, layout));
        }
    }
    if (items.isEmpty()) {
        // Without this an empty container would still get the closing prefix and be split over two
        // lines.
        return QString(open) + close;
    }
    return open + items.join(QLatin1Char(',')) + prefix(level, layout) + close;
}

QString JSONOut::escaped(const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    // Works on UTF-16 units. Both halves of a surrogate pair are above 0x20 and pass through
    // unchanged and in order.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        case u'\t':
            out.append(QStringLiteral("\\t"));
            break;
        case u'\n':
            out.append(QStringLiteral("\\n"));
            break;
        case u'\r':
            out.append(QStringLiteral("\\r"));
            break;
        case u'"':
            out.append(QStringLiteral("\\\""));
            break;
        case u'\\':
            out.append(QStringLiteral("\\\\"));
            break;
        default:
            // The remaining control characters have two hex digits at most, so the leading zeros
            // are fixed: 0x1F gives "1" and "f" after them.
            if (unit < 0x20) {
                out.append(QStringLiteral("\\u00"));
                out.append(QLatin1Char(kHex[unit >> 4]));
                out.append(QLatin1Char(kHex[unit & 0xF]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

}  // namespace orbly
