#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <expected>
#include <utility>
#include <variant>
#include <vector>

// JSON reading and writing for editing other programs' files by splicing: the reader
// records where every value and key lies (byte offsets into the UTF-8 text), the writer
// produces new entries in the file's own style, and the splice helpers say where to put
// a new element and which bytes remove one. The file's own text is never re-serialised.
namespace orbly {

struct JSONSpanMember;

// Where a document's new text goes: pretty (one item per line, `unit` per level) or
// compact (items separated by one space, `unit` empty).
struct JSONLayout {
    bool pretty = true;
    QString unit = QStringLiteral("  ");

    bool operator==(const JSONLayout&) const = default;
};

// A half-open byte range [start, end).
struct JSONByteRange {
    std::int64_t start = 0;
    std::int64_t end = 0;

    bool operator==(const JSONByteRange&) const = default;
};

// Text to insert at a byte offset.
struct JSONSplice {
    std::int64_t offset = 0;
    QString text;

    bool operator==(const JSONSplice&) const = default;
};

struct JSONSpanError {
    // Byte offset at which the text stopped being acceptable.
    std::int64_t offset = 0;

    // "invalid JSON at byte offset 7".
    QString description() const;

    bool operator==(const JSONSpanError&) const = default;
};

// Containers may nest this deep; one more bracket fails.
inline constexpr int kJSONSpanMaxDepth = 255;

struct JSONSpanValue {
    // Members in document order; duplicate keys are all kept.
    struct Object {
        std::vector<JSONSpanMember> members;
        bool operator==(const Object&) const;

        // Defined where JSONSpanMember is complete, so that every compiler accepts the
        // default `Null{}` below.
        Object();
        Object(const Object&);
        Object(Object&&) noexcept;
        Object& operator=(const Object&);
        Object& operator=(Object&&) noexcept;
        ~Object();
    };
    struct Array {
        std::vector<JSONSpanValue> elements;
        bool operator==(const Array&) const;
    };
    // The decoded string, escapes resolved.
    struct String {
        QString text;
        bool operator==(const String&) const = default;
    };
    struct Bool {
        bool value = false;
        bool operator==(const Bool&) const = default;
    };
    // The digits are not kept (the span locates them): any two numbers are equal kinds.
    struct Number {
        bool operator==(const Number&) const = default;
    };
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Kind = std::variant<Object, Array, String, Bool, Number, Null>;

    // Offset of the value's first byte, and just past its last byte.
    std::int64_t start = 0;
    std::int64_t end = 0;
    Kind kind = Null{};

    bool operator==(const JSONSpanValue&) const;

    // Reads one complete JSON text (RFC 8259, at most kJSONSpanMaxDepth nested
    // containers, no comments, no trailing commas). A leading byte-order mark is skipped
    // but offsets still count it.
    static std::expected<JSONSpanValue, JSONSpanError> parse(QByteArrayView bytes);

    const Object* object() const { return std::get_if<Object>(&kind); }
    const Array* array() const { return std::get_if<Array>(&kind); }
    const String* string() const { return std::get_if<String>(&kind); }
    bool isObject() const { return object() != nullptr; }
    bool isArray() const { return array() != nullptr; }

    // The value of the last member with this decoded key; nothing when there is none or
    // this is not an object.
    const JSONSpanValue* member(const QString& key) const;

    // The layout new text in this document follows, taken from the root object and the
    // bytes it was read from.
    static JSONLayout detectLayout(const JSONSpanValue& value, QByteArrayView bytes);

    // Appends an element (for an object: a whole member, "key": value) to this container
    // at nesting `level`. A value that is not a container gives an empty splice at its end.
    JSONSplice appendSplice(const QString& elementText, int level, const JSONLayout& layout) const;

    // The bytes that remove item `index` of this container at nesting `level` together with
    // one separator. An index out of range (or a value that is not a container) gives an
    // empty range.
    JSONByteRange removalRange(qsizetype index, int level, const JSONLayout& layout,
                               QByteArrayView bytes) const;
};

struct JSONSpanMember {
    QString key;
    // Offset of the key's opening quote.
    std::int64_t keyStart = 0;
    JSONSpanValue value;

    bool operator==(const JSONSpanMember&) const = default;
};

// The writer's value: new entries built by the editors.
struct JSONOut {
    // Written in list order; duplicates are not merged.
    struct Object {
        std::vector<std::pair<QString, JSONOut>> members;
        bool operator==(const Object&) const;
    };
    struct Array {
        std::vector<JSONOut> elements;
        bool operator==(const Array&) const;
    };
    struct String {
        QString text;
        bool operator==(const String&) const = default;
    };
    struct Int {
        std::int64_t value = 0;
        bool operator==(const Int&) const = default;
    };
    using Kind = std::variant<Object, Array, String, Int>;

    Kind kind = Int{};

    bool operator==(const JSONOut&) const;

    static JSONOut object(std::vector<std::pair<QString, JSONOut>> members);
    static JSONOut array(std::vector<JSONOut> elements);
    static JSONOut string(QString text);
    static JSONOut integer(std::int64_t value);

    // The value's text as it would stand at nesting `level` of a document with `layout`.
    QString render(int level, const JSONLayout& layout) const;

    // The JSON string literal for `text`, quotes included; only what JSON requires is
    // escaped (non-ASCII and "/" stay as they are).
    static QString escaped(const QString& text);

    // What goes before each item at `level` and before the closing bracket of a container
    // at `level`: a line feed and the unit `level` times when pretty, one space when compact.
    static QString prefix(int level, const JSONLayout& layout);
};

}  // namespace orbly
