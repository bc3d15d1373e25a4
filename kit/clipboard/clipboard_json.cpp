/*
 * Recognises, checks and reformats JSON whose top level is an object or an array. A cheap look at
 * the outer brackets comes first, then a strict syntax pass that builds no values. Pretty printing
 * goes on to parse the text, write it out again and adjust the spacing of the result. Minifying
 * skips the parser and only drops blanks from the original text, so it relies on the syntax pass
 * having succeeded.
 */
#include "kit/clipboard/clipboard_json.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/json.h"

#include <string>
#include <vector>

namespace orbly::ClipboardJSON {
namespace {

// The four blanks JSON allows, and no others: a no-break space between tokens makes a text
// invalid. The wide parameter serves both UTF-8 bytes and UTF-16 units.
constexpr bool isBlank(char32_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The syntax checker: one pass over the bytes with a stack of open containers.
class SyntaxChecker {
public:
    explicit SyntaxChecker(std::string_view bytes) : bytes_(bytes) {}

    // Each turn handles one token, chosen by state. For [1,{}] the states run value, arrayStart,
    // afterValue, value, objectStart, afterValue, done. Open containers live in a vector rather
    // than in recursive calls, so deep nesting does not use up the call stack.
    bool run() {
        while (true) {
            skipBlanks();
            if (pos_ >= bytes_.size()) {
                // Input may end only after a complete top-level value: "[1" stops in afterValue
                // and empty input in value, and both fail.
                return state_ == State::done;
            }
            const unsigned char c = static_cast<unsigned char>(bytes_[pos_]);
            switch (state_) {
            case State::value:
                if (!value()) {
                    return false;
                }
                break;
            case State::arrayStart:
                // A closer is accepted here only directly after the opener. After a comma the
                // state is value instead, so [] passes and [1,] fails.
                if (c == ']') {
                    ++pos_;
                    if (!pop('[')) {
                        return false;
                    }
                } else if (!value()) {
                    return false;
                }
                break;
            case State::objectStart:
                if (c == '}') {
                    ++pos_;
                    if (!pop('{')) {
                        return false;
                    }
                } else if (c == '"') {
                    if (!string()) {
                        return false;
                    }
                    state_ = State::colon;
                } else {
                    return false;
                }
                break;
            case State::key:
                // Reached only after a comma inside an object, so a closing brace is refused here
                // and {"a":1,} is invalid.
                if (c != '"' || !string()) {
                    return false;
                }
                state_ = State::colon;
                break;
            case State::colon:
                if (c != ':') {
                    return false;
                }
                ++pos_;
                state_ = State::value;
                break;
            case State::afterValue:
                if (stack_.empty()) {
                    return false;
                }
                if (c == ',') {
                    ++pos_;
                    // The innermost container decides what follows a comma: a key in an object, a
                    // value in an array.
                    state_ = stack_.back() == '{' ? State::key : State::value;
                } else if (c == '}' || c == ']') {
                    ++pos_;
                    if (!pop(c == '}' ? '{' : '[')) {
                        return false;
                    }
                } else {
                    return false;
                }
                break;
            case State::done:
                // Anything but blanks after the finished top-level value is an error, as in "{}
                // 1".
                return false;
            }
        }
    }

private:
    enum class State { value, arrayStart, objectStart, key, colon, afterValue, done };

    void skipBlanks() {
        while (pos_ < bytes_.size() && isBlank(static_cast<unsigned char>(bytes_[pos_]))) {
            ++pos_;
        }
    }

    void completed() {
        // Call this after the stack has been updated: closing the inner array of [[]] leaves one
        // opener, so the inner array counts as a finished value of the outer one.
        state_ = stack_.empty() ? State::done : State::afterValue;
    }

    bool pop(char opener) {
        // The closer must match the innermost opener, so [1} fails here because '[' is on top
        // while '{' is expected.
        if (stack_.empty() || stack_.back() != opener) {
            return false;
        }
        stack_.pop_back();
        completed();
        return true;
    }

    bool value() {
        // Needs pos_ inside the input, which run() has checked. For a container only the opener is
        // consumed; the main loop works through its contents.
        const char c = bytes_[pos_];
        switch (c) {
        case '{':
            ++pos_;
            stack_.push_back('{');
            state_ = State::objectStart;
            return true;
        case '[':
            ++pos_;
            stack_.push_back('[');
            state_ = State::arrayStart;
            return true;
        case '"':
            if (!string()) {
                return false;
            }
            completed();
            return true;
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            if (c == '-' || isDigit(static_cast<unsigned char>(c))) {
                if (!number()) {
                    return false;
                }
                completed();
                return true;
            }
            return false;
        }
    }

    bool literal(std::string_view word) {
        // substr is cut short at the end of the input, so "tru" simply compares unequal. What
        // follows the word is judged by the next state: "truex" fails at the x.
        if (bytes_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        completed();
        return true;
    }

    bool string() {
        ++pos_;  // the opening quotation mark
        while (pos_ < bytes_.size()) {
            const unsigned char c = static_cast<unsigned char>(bytes_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Control characters must be escaped inside strings. The unsigned type matters: as
            // signed chars, UTF-8 bytes from 0x80 up would be negative and be refused here too.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (pos_ + 1 >= bytes_.size()) {
                    return false;
                }
                const char escape = bytes_[pos_ + 1];
                switch (escape) {
                case '"': case '/': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
                    // Both bytes go at once, so an escaped quotation mark does not end the string
                    // and the second of two backslashes does not start another escape.
                    pos_ += 2;
                    break;
                case 'u':
                    if (pos_ + 6 > bytes_.size()) {
                        return false;
                    }
                    for (std::size_t i = 2; i < 6; ++i) {
                        if (!isHexDigit(static_cast<unsigned char>(bytes_[pos_ + i]))) {
                            return false;
                        }
                    }
                    pos_ += 6;
                    break;
                default:
                    return false;
                }
                continue;
            }
            ++pos_;
        }
        return false;
    }

    bool digits() {
        const std::size_t start = pos_;
        while (pos_ < bytes_.size() && isDigit(static_cast<unsigned char>(bytes_[pos_]))) {
            ++pos_;
        }
        // At least one digit is required, which is what rejects "-", "1." and "1e".
        return pos_ > start;
    }

    // A digit right after a leading 0 is left for the next token, which then fails.
    bool number() {
        if (bytes_[pos_] == '-') {
            ++pos_;
        }
        if (pos_ < bytes_.size() && bytes_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (pos_ < bytes_.size() && bytes_[pos_] == '.') {
            ++pos_;
            if (!digits()) {
                return false;
            }
        }
        if (pos_ < bytes_.size() && (bytes_[pos_] == 'e' || bytes_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < bytes_.size() && (bytes_[pos_] == '+' || bytes_[pos_] == '-')) {
                ++pos_;
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    // A view, not a copy: the caller's bytes must outlive the checker.
    std::string_view bytes_;
    std::size_t pos_ = 0;
    State state_ = State::value;
    // The openers '{' and '[' still waiting for their closer, innermost last.
    std::vector<char> stack_;
};

// Post-processing of the serializer's pretty form: "key" : value becomes "key": value,
// and an opened container with only blanks before its closer becomes "{}" or "[]".
QString tidied(const std::string& pretty) {
    std::string out;
    out.reserve(pretty.size());
    bool inString = false;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (inString) {
            out += c;
            // The escaped character is copied along with its backslash, so an escaped quotation
            // mark cannot end the string early and expose its contents to the spacing changes
            // below.
            if (c == '\\' && i + 1 < pretty.size()) {
                out += pretty[++i];
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
        } else if (c == ' ' && i + 1 < pretty.size() && pretty[i + 1] == ':') {
            // dropped
        } else if ((c == '{' || c == '[') && i + 1 < pretty.size() && pretty[i + 1] == '\n') {
            const char closer = c == '{' ? '}' : ']';
            std::size_t j = i + 1;
            while (j < pretty.size() && isBlank(static_cast<unsigned char>(pretty[j]))) {
                ++j;
            }
            out += c;
            if (j < pretty.size() && pretty[j] == closer) {
                out += closer;
                // Jumps to the closer just written, and the loop's increment then steps past it.
                // If something else follows the blanks, i stays put and the line break and
                // indentation are copied as usual.
                i = j;
            }
        } else {
            out += c;
        }
    }
    return QString::fromStdString(out);
}

}  // namespace

bool looksLikeContainer(std::string_view text) {
    std::size_t first = 0;
    std::size_t end = text.size();
    while (first < end && isBlank(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (end > first && isBlank(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    // Two characters are needed for an opener and a closer. This also stops empty or all-blank
    // text before the indexing below, where end - 1 or first could be out of range.
    if (end - first < 2) {
        return false;
    }
    const char open = text[first];
    const char close = text[end - 1];
    return (open == '{' && close == '}') || (open == '[' && close == ']');
}

bool looksLikeContainer(QStringView text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && isBlank(text[first].unicode())) {
        ++first;
    }
    while (end > first && isBlank(text[end - 1].unicode())) {
        --end;
    }
    if (end - first < 2) {
        return false;
    }
    const QChar open = text[first];
    const QChar close = text[end - 1];
    return (open == u'{' && close == u'}') || (open == u'[' && close == u']');
}

bool isValid(std::string_view utf8) {
    // The container test also narrows the result: the checker alone would accept a bare 12 or "a",
    // but those are not valid here.
    return looksLikeContainer(utf8) && SyntaxChecker(utf8).run();
}

bool isValid(QStringView text) {
    // Testing the ends first spares ordinary text the UTF-8 conversion.
    if (!looksLikeContainer(text)) {
        return false;
    }
    // Qt's own conversion is the fast one; what it writes for a lone surrogate does not
    // change validity (it is not allowed outside strings and unchecked inside them).
    const QByteArray bytes = text.toUtf8();
    return SyntaxChecker(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).run();
}

std::optional<QString> pretty(QStringView text) {
    const QByteArray bytes = clipboard_text::utf8(text);
    const std::string_view utf8(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Checked before parsing, so what counts as JSON is decided by the same syntax pass as
    // elsewhere, whatever the parser itself would accept.
    if (!isValid(utf8)) {
        return std::nullopt;
    }
    const auto parsed = parseJson(utf8);
    if (!parsed) {
        return std::nullopt;
    }
    JsonWriteOptions options;
    options.pretty = true;
    const auto written = writeJson(*parsed, options);
    if (!written) {
        return std::nullopt;
    }
    return tidied(*written);
}

std::optional<QString> minify(QStringView text) {
    // The loop below has no error handling of its own; valid input guarantees that strings are
    // closed and that blanks outside them carry no meaning.
    if (!isValid(text)) {
        return std::nullopt;
    }
    QString out;
    // Characters are only ever dropped, so the input length is enough room.
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            out += c;
            if (c == u'\\' && i + 1 < text.size()) {
                // Everything inside a string is kept, and so are number spellings and key order: {
                // "a b" : 1.0 } becomes {"a b":1.0}.
                out += text[++i];
            } else if (c == u'"') {
                inString = false;
            }
        } else if (c == u'"') {
            inString = true;
            out += c;
        } else if (!isBlank(c.unicode())) {
            out += c;
        }
    }
    return out;
}

}  // namespace orbly::ClipboardJSON
