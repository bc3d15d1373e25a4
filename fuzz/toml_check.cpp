/*
 * Decides whether a text is a TOML document that loads, and picks out the root key `notify` when
 * it is an array of strings. It is a recursive descent reader with one cursor: run() goes line by
 * line, a header moves the current table, and a key/value line adds to it. Values are checked for
 * form but not kept; what stays is a tree of nodes recording how each key came to be, so that a
 * second definition can be refused. The first failure ends the reading, so a method that returns
 * false or null may leave the cursor and the tree half changed.
 */
#include "fuzz/toml_check.h"

#include "kit/foundation/text.h"

#include <cstdint>
#include <map>
#include <memory>

namespace orbly::fuzz {

namespace {

// What a key holds, as far as the rules against defining things twice need to know.
struct Node {
    // A table written inline is also `table`, told apart by `frozen`. Scalars and bracketed arrays
    // are both `value`, since nothing may be added to either afterwards.
    enum class Kind { table, arrayOfTables, value };
    Kind kind = Kind::table;
    bool headerDefined = false;  // named by a [table] header
    bool dottedDefined = false;  // made by a dotted key
    bool frozen = false;         // an inline table: closed once written
    // A table that exists only because a longer header passed through it has none of the flags
    // set, which is what lets a later header still define it.
    std::map<std::string, std::unique_ptr<Node>> children;
    // One node for each [[header]] seen. The list is not empty once the node exists, because
    // header() adds an element as soon as it makes the node; descend() relies on that when it
    // takes the last one.
    std::vector<std::unique_ptr<Node>> tables;  // arrayOfTables
};

// Used for keys and also by scalar(), where it covers the digits, signs, underscores and letters
// of numbers and dates.
bool isBareKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Control characters TOML refuses in comments and strings (tab is allowed).
bool isForbiddenControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

// Expects a code point up to 0x10FFFF that is not a surrogate, which escape() checks first. The
// lead byte takes the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Reader {
public:
    // Keeps only a view, so the text must outlive the reader. The cursor and the tree are not
    // reset, so one reader serves one run().
    explicit Reader(std::string_view text) : s_(text) {}

    TomlCheck run() {
        TomlCheck result;
        // Checked once for the whole text, so that the string readers can copy bytes above 0x7F
        // one at a time without looking at sequences. Each early return hands back the result as
        // constructed; its fields are filled only after the last line has been read.
        if (!text::isValidUtf8(s_)) {
            return result;
        }
        Node* current = &root_;
        while (pos_ < s_.size()) {
            skipBlanks();
            if (atLineEnd()) {
                if (!lineEnd()) {
                    return result;
                }
                continue;
            }
            if (peek() == '[') {
                current = header();
                if (current == nullptr) {
                    return result;
                }
            } else {
                std::optional<std::vector<std::string>> strings;
                std::vector<std::string> key;
                if (!keyValue(*current, &key, &strings)) {
                    return result;
                }
                // Only a key before the first header counts, since a header moves `current` off
                // the root for good. `notify.x = 1` has two parts and gives no list, and neither
                // does `notify = 5`; `notify = []` gives a list with nothing in it.
                if (current == &root_ && !key.empty() && key.front() == "notify") {
                    if (key.size() == 1) {
                        notify_ = std::move(strings);
                    }
                }
            }
            skipBlanks();
            // One key/value pair or header fills a line: anything but a comment after it, as in `a
            // = 1 b = 2`, makes the text fail here. This also catches leftovers of a value, such
            // as the `x` in `truex`.
            if (!lineEnd()) {
                return result;
            }
        }
        result.loads = true;
        // Asks the tree, so a [notify] table or a dotted `notify.x` counts too, even though
        // neither yields a list.
        result.hasNotify = root_.children.contains("notify");
        result.notify = std::move(notify_);
        return result;
    }

private:
    // Gives '\0' past the end, which spares callers a bounds check. A zero byte in the text looks
    // the same, so loops that must tell the two apart ask done() as well.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
    bool done() const { return pos_ >= s_.size(); }
    // substr throws if the cursor is beyond the end of the text, though not when it is exactly at
    // the end, so do not call this after a failed read.
    bool startsWith(std::string_view what) const { return s_.substr(pos_).starts_with(what); }

    void skipBlanks() {
        while (!done() && (peek() == ' ' || peek() == '\t')) {
            ++pos_;
        }
    }

    bool atLineEnd() const { return done() || peek() == '\n' || peek() == '#' || startsWith("\r\n"); }

    // A comment, then a line break or the end of the text.
    bool lineEnd() {
        // The comment stops before "\r\n", so a carriage return standing alone is met by the
        // control character check and refused.
        if (!done() && peek() == '#') {
            ++pos_;
            while (!done() && peek() != '\n' && !startsWith("\r\n")) {
                if (isForbiddenControl(static_cast<unsigned char>(peek()))) {
                    return false;
                }
                ++pos_;
            }
        }
        if (done()) {
            return true;
        }
        if (peek() == '\n') {
            ++pos_;
            return true;
        }
        if (startsWith("\r\n")) {
            pos_ += 2;
            return true;
        }
        return false;
    }

    // Blanks, comments and line breaks, as arrays allow between their values.
    bool skipArraySpace() {
        // Reaching the end of the text counts as success here; the array that called then finds
        // neither a value nor a closing bracket and fails.
        for (;;) {
            skipBlanks();
            if (done()) {
                return true;
            }
            if (peek() == '#' || peek() == '\n' || startsWith("\r\n")) {
                if (!lineEnd()) {
                    return false;
                }
                continue;
            }
            return true;
        }
    }

    // --- keys --------------------------------------------------------------------------

    bool simpleKey(std::string& out) {
        if (peek() == '"') {
            // Multi-line strings may not be keys. An empty quoted key such as `"" = 1` passes this
            // test and is accepted, while an empty bare key is refused below.
            if (startsWith("\"\"\"")) {
                return false;
            }
            return basicString(out);
        }
        if (peek() == '\'') {
            if (startsWith("'''")) {
                return false;
            }
            return literalString(out);
        }
        const std::size_t start = pos_;
        while (!done() && isBareKeyChar(peek())) {
            ++pos_;
        }
        if (pos_ == start) {
            return false;
        }
        out.assign(s_.substr(start, pos_ - start));
        return true;
    }

    // Skips blanks on both sides of each part, so `a . "b.c"` gives the two parts `a` and `b.c`.
    // It stops at the first character that is not a dot and leaves the caller to check for `=` or
    // a closing bracket.
    bool key(std::vector<std::string>& parts) {
        for (;;) {
            skipBlanks();
            std::string part;
            if (!simpleKey(part)) {
                return false;
            }
            parts.push_back(std::move(part));
            skipBlanks();
            if (peek() != '.') {
                return true;
            }
            ++pos_;
        }
    }

    // --- tables ------------------------------------------------------------------------

    // Steps into a table on the way to a header's last key.
    static Node* descend(Node& from, const std::string& part) {
        auto& slot = from.children[part];
        // A table made on the way gets no flag: after [a.b], a header [a] is still allowed once.
        if (!slot) {
            slot = std::make_unique<Node>();
            return slot.get();
        }
        // A path through an array of tables means its latest element. After two [[p]] headers,
        // [p.q] belongs to the second, and a third [[p]] may have a `q` of its own.
        if (slot->kind == Node::Kind::arrayOfTables) {
            return slot->tables.back().get();
        }
        // A plain value has no members and an inline table is closed, so `a = {b = 1}` followed by
        // [a.c] fails. Tables made by dotted keys can be passed through.
        if (slot->kind != Node::Kind::table || slot->frozen) {
            return nullptr;
        }
        return slot.get();
    }

    // Returns the table that the following lines fill, or null when the header is malformed or
    // clashes with an earlier definition. The brackets of a double header must touch: `[ [a]]` is
    // taken as a single one and fails at its key.
    Node* header() {
        const bool array = startsWith("[[");
        pos_ += array ? 2 : 1;
        std::vector<std::string> parts;
        if (!key(parts)) {
            return nullptr;
        }
        if (!startsWith(array ? "]]" : "]")) {
            return nullptr;
        }
        pos_ += array ? 2 : 1;
        Node* node = &root_;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            node = descend(*node, parts[i]);
            if (node == nullptr) {
                return nullptr;
            }
        }
        auto& slot = node->children[parts.back()];
        // Each [[a]] starts a new empty table, so the same keys may appear again under it. The
        // name must be unused or already an array of tables made this way; `a = []` or [a.b]
        // before it makes it fail.
        if (array) {
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->kind = Node::Kind::arrayOfTables;
            } else if (slot->kind != Node::Kind::arrayOfTables) {
                return nullptr;
            }
            slot->tables.push_back(std::make_unique<Node>());
            return slot->tables.back().get();
        }
        // Finding the table already there is fine if it only came from a longer header: [a.b] then
        // [a] passes. A second [a] fails, and so does [a] after a root line `a.b = 1`.
        if (!slot) {
            slot = std::make_unique<Node>();
        } else if (slot->kind != Node::Kind::table || slot->headerDefined || slot->dottedDefined || slot->frozen) {
            return nullptr;
        }
        slot->headerDefined = true;
        return slot.get();
    }

    // key = value in `table`. `strings` receives the value when it is an array of strings.
    bool keyValue(Node& table, std::vector<std::string>* keyOut, std::optional<std::vector<std::string>>* strings) {
        std::vector<std::string> parts;
        if (!key(parts) || peek() != '=') {
            return false;
        }
        ++pos_;
        skipBlanks();
        Node* node = &table;
        // Walks all but the last part, making tables as needed. In `a.b.c = 1` both `a` and `b`
        // are marked as dotted, so `a.b.d = 2` may follow, while [a.b] may not.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            auto& slot = node->children[parts[i]];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->dottedDefined = true;
            } else if (slot->kind != Node::Kind::table || slot->frozen || !slot->dottedDefined) {
                // Dotted keys only extend tables that dotted keys made.
                return false;
            }
            node = slot.get();
        }
        // Refuses any earlier definition of the last part, whatever its kind: `a = 2` fails after
        // `a = 1` and equally after `a.b = 1`.
        if (node->children.contains(parts.back())) {
            return false;
        }
        auto value = std::make_unique<Node>();
        value->kind = Node::Kind::value;
        if (!readValue(*value, strings)) {
            return false;
        }
        node->children[parts.back()] = std::move(value);
        if (keyOut != nullptr) {
            *keyOut = std::move(parts);
        }
        return true;
    }

    // --- values ------------------------------------------------------------------------

    bool readValue(Node& node, std::optional<std::vector<std::string>>* strings) {
        // Bounds the recursion through arrays and inline tables, and with it the stack. A hundred
        // nested arrays fit and the next one is refused; a number inside them counts as a level
        // too, while strings in arrays are read without coming here. The early return leaves the
        // count raised, which does no harm because a failure ends the reading.
        if (++depth_ > 100) {
            return false;  // deeper than any reader is asked to go
        }
        bool ok = false;
        const char c = peek();
        if (c == '"' || c == '\'') {
            std::string text;
            ok = string(text);
        } else if (c == '[') {
            ok = array(strings);
        } else if (c == '{') {
            // The node arrives as a plain value and becomes a table here. It is closed only after
            // its members are in, and from then on neither a header nor a dotted key can add to
            // it.
            node.kind = Node::Kind::table;
            node.frozen = false;
            ok = inlineTable(node);
            node.frozen = true;
        } else if (startsWith("true")) {
            // No check of what follows is needed: the caller accepts only blanks, a separator, a
            // closing bracket or a line end next.
            pos_ += 4;
            ok = true;
        } else if (startsWith("false")) {
            pos_ += 5;
            ok = true;
        } else {
            ok = scalar();
        }
        --depth_;
        return ok;
    }

    // Fills `strings` only if every element is a string, which includes the empty array. A comma
    // before the closing bracket is accepted because the loop looks for `]` first, whereas `[,]`
    // fails for want of a value.
    bool array(std::optional<std::vector<std::string>>* strings) {
        ++pos_;
        std::vector<std::string> texts;
        bool allStrings = true;
        for (;;) {
            if (!skipArraySpace()) {
                return false;
            }
            if (peek() == ']') {
                ++pos_;
                break;
            }
            if (peek() == '"' || peek() == '\'') {
                std::string text;
                if (!string(text)) {
                    return false;
                }
                texts.push_back(std::move(text));
            } else {
                allStrings = false;
                // A throwaway node: an inline table in an array still has its own keys checked for
                // duplicates, but nothing later can refer to it. Passing null keeps the strings of
                // a nested array out of the outer list.
                Node element;
                element.kind = Node::Kind::value;
                if (!readValue(element, nullptr)) {
                    return false;
                }
            }
            if (!skipArraySpace()) {
                return false;
            }
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                break;
            }
            return false;
        }
        if (strings != nullptr && allStrings) {
            *strings = std::move(texts);
        }
        return true;
    }

    // Skips blanks only, so a line break between members fails. After a comma a further key is
    // required, so `{a = 1,}` fails as well.
    bool inlineTable(Node& table) {
        ++pos_;
        skipBlanks();
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (!keyValue(table, nullptr, nullptr)) {
                return false;
            }
            skipBlanks();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    // --- strings -----------------------------------------------------------------------

    bool string(std::string& out) {
        // Three quotes must be tested before one, or """ would read as an empty string followed by
        // a stray quote.
        if (startsWith("\"\"\"")) {
            return multiLineBasic(out);
        }
        if (startsWith("'''")) {
            return multiLineLiteral(out);
        }
        return peek() == '"' ? basicString(out) : literalString(out);
    }

    bool escape(std::string& out) {
        // At the end of the text peek() gives '\0', which falls to the default case and fails. The
        // cursor may then be one beyond the end, so the failure must be passed straight up.
        ++pos_;  // the backslash
        const char c = peek();
        ++pos_;
        switch (c) {
        case 'b': out += '\b'; return true;
        case 't': out += '\t'; return true;
        case 'n': out += '\n'; return true;
        case 'f': out += '\f'; return true;
        case 'r': out += '\r'; return true;
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case 'u':
        case 'U': {
            const std::size_t digits = c == 'u' ? 4 : 8;
            char32_t cp = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                const char h = peek();
                if (!isHexDigit(h)) {
                    return false;
                }
                // OR with 0x20 turns A-F into a-f, so one subtraction serves both cases. Eight
                // digits fill 32 bits exactly, so the sum cannot overflow before the range check
                // below.
                cp = cp * 16 + static_cast<char32_t>(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                ++pos_;
            }
            // Surrogates and values above 0x10FFFF have no valid UTF-8 form, and the strings
            // handed out must stay valid.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                return false;
            }
            appendUtf8(out, cp);
            return true;
        }
        default: return false;
        }
    }

    // A one-line string after its opening quote; only basic strings have escapes.
    bool oneLineString(std::string& out, char quote) {
        ++pos_;
        for (;;) {
            if (done()) {
                return false;
            }
            const char c = peek();
            // An escaped quote does not end the string, because character() consumes the backslash
            // and the quote together. A line break is refused there as a control character.
            if (c == quote) {
                ++pos_;
                return true;
            }
            if (!character(out, quote)) {
                return false;
            }
        }
    }

    // One character of a string's content (an escape in a basic string).
    bool character(std::string& out, char quote) {
        const char c = peek();
        if (quote == '"' && c == '\\') {
            return escape(out);
        }
        if (isForbiddenControl(static_cast<unsigned char>(c))) {
            return false;
        }
        out += c;
        ++pos_;
        return true;
    }

    bool basicString(std::string& out) { return oneLineString(out, '"'); }
    bool literalString(std::string& out) { return oneLineString(out, '\''); }

    // After an opening """ or ''': a line break right after it is dropped; up to two
    // quotes may stand before the closing three.
    bool multiLine(std::string& out, char quote) {
        pos_ += 3;
        if (peek() == '\n') {
            ++pos_;
        } else if (startsWith("\r\n")) {
            pos_ += 2;
        }
        const std::string delimiter(3, quote);
        for (;;) {
            if (done()) {
                return false;
            }
            // Counts the whole run of quotes, since the last three of it close the string. Four
            // quotes give one quote of content and the end, five give two; six or more cannot be
            // split that way and fail. One or two quotes alone fall through as ordinary content.
            if (startsWith(delimiter)) {
                std::size_t run = 0;
                while (peek(run) == quote) {
                    ++run;
                }
                if (run > 5) {
                    return false;
                }
                out.append(run - 3, quote);
                pos_ += run;
                return true;
            }
            const char c = peek();
            if (c == '\n') {
                out += c;
                ++pos_;
                continue;
            }
            // A "\r\n" break is stored as "\n", so both line endings give the same text. A lone
            // carriage return goes on to character() and is refused.
            if (startsWith("\r\n")) {
                out += '\n';
                pos_ += 2;
                continue;
            }
            if (quote == '"' && c == '\\') {
                // A backslash that ends a line drops the break and the white space after it.
                std::size_t ahead = 1;
                while (peek(ahead) == ' ' || peek(ahead) == '\t') {
                    ++ahead;
                }
                // Blanks may stand between the backslash and the break. `one \`, a break and `
                // two` give `one two`: the space before the backslash was already stored, the rest
                // is skipped. With no break behind it, the backslash is handled as an escape.
                if (peek(ahead) == '\n' || (peek(ahead) == '\r' && peek(ahead + 1) == '\n')) {
                    pos_ += ahead;
                    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || startsWith("\r\n"))) {
                        pos_ += startsWith("\r\n") ? 2 : 1;
                    }
                    continue;
                }
            }
            if (!character(out, quote)) {
                return false;
            }
        }
    }

    bool multiLineBasic(std::string& out) { return multiLine(out, '"'); }
    bool multiLineLiteral(std::string& out) { return multiLine(out, '\''); }

    // --- numbers and dates ---------------------------------------------------------------

    // The characters a number or date may hold, up to what ends the value.
    bool scalar() {
        const std::size_t start = pos_;
        while (!done()) {
            const char c = peek();
            // A space belongs to the token only between a full date and a digit, as in `1979-05-27
            // 07:32:00`. In `1979-05-27 # note` it ends the value. Testing `pos_ > start` first
            // keeps the look at the previous character inside the token.
            const bool dateSpace = c == ' ' && pos_ > start && isDigit(s_[pos_ - 1]) && isDigit(peek(1)) &&
                                   isDate(s_.substr(start, pos_ - start));
            if (!(isBareKeyChar(c) || c == '+' || c == '.' || c == ':' || dateSpace)) {
                break;
            }
            ++pos_;
        }
        // A character that cannot start a value leaves the token empty, and both checks refuse an
        // empty token.
        const std::string_view token = s_.substr(start, pos_ - start);
        return isNumber(token) || isDateTime(token);
    }

    static bool digitsWithUnderscores(std::string_view t, bool (*digit)(char)) {
        // With a digit required at both ends, an underscore is neither first nor last, so its
        // neighbours below can be read without a bounds check. `1_000` passes; `_1`, `1_` and
        // `1__0` fail.
        if (t.empty() || !digit(t.front()) || !digit(t.back())) {
            return false;
        }
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '_') {
                if (!digit(t[i - 1]) || !digit(t[i + 1])) {
                    return false;
                }
            } else if (!digit(t[i])) {
                return false;
            }
        }
        return true;
    }

    static bool decimalInteger(std::string_view t) {
        if (!digitsWithUnderscores(t, isDigit)) {
            return false;
        }
        // A leading zero is allowed only for zero itself: `0` passes, `01` and `0_1` do not.
        return !(t.size() > 1 && t.front() == '0');
    }

    // Expects digits already checked for the base. The negative limit is one higher, as in two's
    // complement: -9223372036854775808 fits, the same number without the sign does not.
    static bool fitsInt64(std::string_view digits, bool negative, unsigned base) {
        std::uint64_t value = 0;
        const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
        for (const char c : digits) {
            if (c == '_') {
                continue;
            }
            const unsigned d = isDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
            // Tests before multiplying, so the sum cannot wrap round. For the positive limit
            // 9223372036854775807, after 922337203685477580 a final 7 passes, while for 8 the
            // quotient drops to 922337203685477579 and the number is refused.
            if (value > (limit - d) / base) {
                return false;
            }
            value = value * base + d;
        }
        return true;
    }

    static bool isNumber(std::string_view t) {
        // Tested before the sign is removed, so `+0x1` is refused, and before the search for an
        // exponent, which would take the `e` of a hexadecimal number for one.
        if (t.starts_with("0x") || t.starts_with("0o") || t.starts_with("0b")) {
            const char kind = t[1];
            const std::string_view digits = t.substr(2);
            // The unary plus turns each lambda into a plain function pointer, giving the branches
            // one common type.
            const auto check = kind == 'x' ? +[](char c) { return isHexDigit(c); }
                               : kind == 'o' ? +[](char c) { return c >= '0' && c <= '7'; }
                                             : +[](char c) { return c == '0' || c == '1'; };
            return digitsWithUnderscores(digits, check) &&
                   fitsInt64(digits, false, kind == 'x' ? 16 : kind == 'o' ? 8 : 2);
        }
        bool negative = false;
        if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
            negative = t.front() == '-';
            t.remove_prefix(1);
        }
        if (t == "inf" || t == "nan") {
            return true;
        }
        // Splits at the exponent first, then at the point: `6.26e-34` gives whole `6`, fraction
        // `26` and exponent `34` once its sign is dropped. `.5` fails for its empty whole part and
        // `1.` for its empty fraction.
        const std::size_t exponentAt = t.find_first_of("eE");
        const std::string_view mantissa = t.substr(0, exponentAt);
        const std::size_t pointAt = mantissa.find('.');
        const std::string_view whole = mantissa.substr(0, pointAt);
        if (!decimalInteger(whole)) {
            return false;
        }
        // Only integers are held to the 64-bit range; a number with a point or an exponent is
        // checked for form alone.
        if (pointAt == std::string_view::npos && exponentAt == std::string_view::npos) {
            return fitsInt64(whole, negative, 10);
        }
        if (pointAt != std::string_view::npos && !digitsWithUnderscores(mantissa.substr(pointAt + 1), isDigit)) {
            return false;
        }
        if (exponentAt != std::string_view::npos) {
            std::string_view exponent = t.substr(exponentAt + 1);
            if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
                exponent.remove_prefix(1);
            }
            // Unlike the whole part, an exponent may start with zeros, so `1e06` passes.
            return digitsWithUnderscores(exponent, isDigit);
        }
        return true;
    }

    static bool fixedDigits(std::string_view t, std::size_t at, std::size_t count, int& value) {
        if (at + count > t.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (!isDigit(t[i])) {
                return false;
            }
            value = value * 10 + (t[i] - '0');
        }
        return true;
    }

    static bool isDate(std::string_view t) {
        int year = 0;
        int month = 0;
        int day = 0;
        // The length is tested first, which makes the fixed positions of the dashes readable.
        if (t.size() != 10 || !fixedDigits(t, 0, 4, year) || t[4] != '-' || !fixedDigits(t, 5, 2, month) ||
            t[7] != '-' || !fixedDigits(t, 8, 2, day)) {
            return false;
        }
        static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (month < 1 || month > 12 || day < 1) {
            return false;
        }
        // February has 29 days in 2024 and 2000 but not in 1900, so `1900-02-29` is refused.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
    }

    // hh:mm:ss with an optional fraction.
    static bool isTime(std::string_view t) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        if (t.size() < 8 || !fixedDigits(t, 0, 2, hour) || t[2] != ':' || !fixedDigits(t, 3, 2, minute) ||
            t[5] != ':' || !fixedDigits(t, 6, 2, second)) {
            return false;
        }
        // Second 60 is let through for leap seconds, at any hour and minute.
        if (hour > 23 || minute > 59 || second > 60) {
            return false;
        }
        if (t.size() == 8) {
            return true;
        }
        // A fraction needs a point and at least one digit: `07:32:00.5` passes, `07:32:00.` does
        // not.
        if (t[8] != '.' || t.size() == 9) {
            return false;
        }
        for (std::size_t i = 9; i < t.size(); ++i) {
            if (!isDigit(t[i])) {
                return false;
            }
        }
        return true;
    }

    // An offset is accepted only together with a date, so `07:32:00Z` alone fails while
    // `1979-05-27T07:32:00Z` passes.
    static bool isDateTime(std::string_view t) {
        if (isDate(t) || isTime(t)) {
            return true;
        }
        if (t.size() < 11 || !isDate(t.substr(0, 10)) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ')) {
            return false;
        }
        std::string_view time = t.substr(11);
        if (time.ends_with('Z') || time.ends_with('z')) {
            return isTime(time.substr(0, time.size() - 1));
        }
        // An offset takes the last six characters. For `07:32:00-07:00` the sign is found at index
        // 8, `07:00` is checked as hours and minutes, and `07:32:00` is left for isTime().
        if (time.size() > 6 && (time[time.size() - 6] == '+' || time[time.size() - 6] == '-')) {
            const std::string_view offset = time.substr(time.size() - 5);
            int hours = 0;
            int minutes = 0;
            if (!fixedDigits(offset, 0, 2, hours) || offset[2] != ':' || !fixedDigits(offset, 3, 2, minutes) ||
                hours > 23 || minutes > 59) {
                return false;
            }
            time = time.substr(0, time.size() - 6);
        }
        return isTime(time);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    Node root_;
    // Stays without a value unless the root key `notify` was read as an array of strings.
    std::optional<std::vector<std::string>> notify_;
};

}  // namespace

// The reader lives only for this call, within the lifetime of the caller's text, and run() moves
// the list out of it into the result.
TomlCheck checkToml(std::string_view text) {
    return Reader(text).run();
}

}  // namespace orbly::fuzz
