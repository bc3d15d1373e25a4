/*
 * Translates between typed messages and lines of JSON, in both directions. Going out, encode turns
 * an Outgoing into one finished line. Coming in, DictationLineBuffer cuts the byte stream into
 * lines of the form decode takes, decode checks value types and builds an Incoming, and event maps
 * that to a DictationEvent or to nothing. Only the line buffer keeps state between calls; the
 * functions work from their arguments alone.
 */
#include "kit/dictation/dictation_external_protocol.h"

#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <string_view>

namespace orbly {

namespace DictationExternalProtocol {

namespace {

constexpr qsizetype maxErrorMessageLength = 200;  // characters

std::string utf8(const QString& text) { return text.toStdString(); }

const char* typeName(Outgoing::Kind kind) {
    switch (kind) {
    case Outgoing::Kind::start:
        return "start";
    case Outgoing::Kind::audio:
        return "audio";
    case Outgoing::Kind::hello:
        return "hello";
    case Outgoing::Kind::finish:
        return "finish";
    case Outgoing::Kind::cancel:
        return "cancel";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its case. This
    // return serves only a value outside the enum.
    return "cancel";
}

// The wire's keys and their JSON types; a value of another type fails the whole line.
enum class WireType { string, integer, number, stringArray };

struct WireKey {
    const char* key;
    WireType type;
};

// One table serves all message types, so a key is checked even where the message has no use for
// it: {"type":"ready","text":5} is refused. Keys that are not listed here are ignored.
constexpr WireKey wireKeys[] = {
    {"type", WireType::string},     {"protocol", WireType::integer}, {"name", WireType::string},
    {"locale", WireType::string},   {"purpose", WireType::string},   {"vocabulary", WireType::stringArray},
    {"sampleRate", WireType::number}, {"encoding", WireType::string}, {"data", WireType::string},
    {"text", WireType::string},     {"start", WireType::number},     {"end", WireType::number},
    {"message", WireType::string},
};

bool hasType(const nlohmann::json& object, const WireKey& key) {
    const auto it = object.find(key.key);
    // A null value counts as an absent key and passes, whatever type the table asks for.
    if (it == object.end() || it->is_null()) {
        return true;  // absent
    }
    switch (key.type) {
    case WireType::string:
        return it->is_string();
    case WireType::integer:
        // Uses the same reader as decode. With a looser test, a number that jsonInt64 can't give
        // would pass here and then turn into version 0 there.
        return jsonInt64(object, key.key).has_value();
    case WireType::number:
        return it->is_number();
    case WireType::stringArray:
        if (!it->is_array()) {
            return false;
        }
        for (const nlohmann::json& element : *it) {
            if (!element.is_string()) {
                return false;
            }
        }
        return true;
    }
    return false;
}

std::optional<QString> optionalText(const nlohmann::json& object, std::string_view key) {
    const auto value = jsonString(object, key);
    return value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
}

}  // namespace

// Compares only the fields that belong to the kind, so two finish messages are equal whatever
// their other fields hold. A new field has to be added to the case of its kind, or differences in
// it go unnoticed.
bool Outgoing::operator==(const Outgoing& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::start:
        return locale == other.locale && purpose == other.purpose && vocabulary == other.vocabulary;
    case Kind::audio:
        return audio == other.audio;
    case Kind::hello:
    case Kind::finish:
    case Kind::cancel:
        break;
    }
    return true;
}

// As with Outgoing, fields that the kind does not use take no part. Times count for final only,
// and an absent time differs from a time of 0.
bool Incoming::operator==(const Incoming& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::hello:
        return protocolVersion == other.protocolVersion && name == other.name;
    case Kind::partial:
    case Kind::error:
        return text == other.text;
    case Kind::final:
        return text == other.text && start == other.start && end == other.end;
    case Kind::ready:
    case Kind::finished:
        break;
    }
    return true;
}

QByteArray encode(const Outgoing& message) {
    // The default json object is a sorted map, so the order of the assignments below has no effect
    // on the order of keys in it.
    nlohmann::json wire{{"type", typeName(message.kind)}};
    switch (message.kind) {
    case Outgoing::Kind::hello:
        wire["name"] = "Orbly";
        wire["protocol"] = version;
        break;
    case Outgoing::Kind::start: {
        wire["encoding"] = "pcm_s16le";
        wire["locale"] = utf8(message.locale);
        wire["purpose"] = utf8(toString(message.purpose));
        wire["sampleRate"] = sampleRate;
        // Starts as an explicit array, so an empty vocabulary is written as [] and not as null.
        nlohmann::json vocabulary = nlohmann::json::array();
        for (const QString& word : message.vocabulary) {
            vocabulary.push_back(utf8(word));
        }
        wire["vocabulary"] = std::move(vocabulary);
        break;
    }
    case Outgoing::Kind::audio:
        // Base64 turns each three bytes into four characters, padded at the end: 1600 samples of
        // two bytes are 3200 bytes and become 4268 characters.
        wire["data"] = message.audio.toBase64().toStdString();
        break;
    case Outgoing::Kind::finish:
    case Outgoing::Kind::cancel:
        break;
    }
    const auto text = writeJson(wire);
    // If the object can't be written, a fixed cancel line takes its place whatever the kind was,
    // so the caller gets a complete line either way.
    QByteArray line = text ? QByteArray::fromStdString(*text) : QByteArray(R"({"type":"cancel"})");
    line.append('\n');
    return line;
}

namespace {

// Recognised text reaches other programs' windows and the history: of the control
// characters only tab and line feed stay (a carriage return of CR LF goes too).
QString withoutControls(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        const char32_t point = text::nextCodePoint(text, index);
        if (point == U'\t' || point == U'\n' || !text::isControl(point)) {
            // Copies the whole code point as a slice, so both halves of a surrogate pair stay
            // together. "a\r\nb" becomes "a\nb".
            kept.append(QStringView(text).sliced(start, index - start));
        }
    }
    return kept;
}

}  // namespace

std::optional<Incoming> decode(QByteArrayView line) {
    if (line.isEmpty()) {
        return std::nullopt;
    }
    const auto json = parseJson(std::string_view(line.data(), static_cast<std::size_t>(line.size())));
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    // Runs before any field is read, so the fallbacks below stand for absent values and don't hide
    // values of a wrong type.
    for (const WireKey& key : wireKeys) {
        if (!hasType(*json, key)) {
            return std::nullopt;
        }
    }
    const auto type = jsonString(*json, "type");
    if (!type) {
        return std::nullopt;
    }
    if (*type == "hello") {
        // A hello without "protocol" is still accepted, with version 0, which differs from the
        // version sent by encode. Judging the version is left to the caller.
        return Incoming::hello(jsonInt64(*json, "protocol").value_or(0), optionalText(*json, "name"));
    }
    if (*type == "ready") {
        return Incoming::of(Incoming::Kind::ready);
    }
    if (*type == "partial") {
        return Incoming::partial(withoutControls(optionalText(*json, "text").value_or(QString())));
    }
    if (*type == "final") {
        return Incoming::finalText(withoutControls(optionalText(*json, "text").value_or(QString())),
                                   jsonDouble(*json, "start"),
                                   jsonDouble(*json, "end"));
    }
    if (*type == "finished") {
        return Incoming::of(Incoming::Kind::finished);
    }
    if (*type == "error") {
        const auto message = optionalText(*json, "message");
        // Controls go first and the cut comes second, so removed characters don't use up the 200.
        return Incoming::error(message ? text::graphemePrefix(withoutControls(*message), maxErrorMessageLength)
                                       : QStringLiteral("error"));
    }
    return std::nullopt;
}

// A partial becomes a segment marked as not final and carries no times; a final passes its times
// on, and either may be absent.
std::optional<DictationEvent> event(const Incoming& message) {
    switch (message.kind) {
    case Incoming::Kind::hello:
    case Incoming::Kind::ready:
        return std::nullopt;
    case Incoming::Kind::partial:
        return DictationEvent::segmentOf(DictationSegment(message.text, false));
    case Incoming::Kind::final:
        return DictationEvent::segmentOf(DictationSegment(message.text, true, message.start, message.end));
    case Incoming::Kind::error:
        return DictationEvent::failed(DictationError::engine(QStringLiteral("external: ") + message.text));
    case Incoming::Kind::finished:
        return DictationEvent::finished();
    }
    return std::nullopt;
}

}  // namespace DictationExternalProtocol

// Lines are cut by position and the used part is removed once at the end. With "ab" pending and
// "c\r\nd" arriving, the search starts at 2, finds the feed at 4, returns "abc" and leaves "d"
// pending.
QList<QByteArray> DictationLineBuffer::append(QByteArrayView bytes) {
    QList<QByteArray> lines;
    // Only the new bytes can hold the first line feed: pending never keeps one.
    qsizetype searchFrom = pending_.size();
    pending_.append(bytes);
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype feed = pending_.indexOf('\n', searchFrom);
        if (feed < 0) {
            break;
        }
        qsizetype lineEnd = feed;
        // The first test keeps an empty line from looking at the byte before its own start, which
        // may belong to the previous line or not exist.
        if (lineEnd > lineStart && pending_[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        lines.append(pending_.sliced(lineStart, lineEnd - lineStart));
        lineStart = feed + 1;
        searchFrom = lineStart;
    }
    if (lineStart > 0) {
        pending_.remove(0, lineStart);
    }
    // Checked after the complete lines are taken out, so it measures the unfinished rest alone. A
    // rest of exactly maxLineLength_ bytes stays.
    if (pending_.size() > maxLineLength_) {
        pending_.clear();
    }
    return lines;
}

}  // namespace orbly
