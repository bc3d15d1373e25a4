/*
 * Converts bridge messages to JSON payloads and back, and enforces the limits on their fields.
 * Both directions pass through Wire, a flat record of optional fields: encode goes from message to
 * Wire to JSON text, decode from text to JSON to Wire to message. The same validate runs on both
 * sides, so a message that breaks a rule is neither sent nor accepted. JSON trees and text buffers
 * that may hold a code are wiped on the way out, so new exits and temporaries must keep to that.
 */
#include "kit/bridge/bridge_codec.h"

#include "kit/bridge/secure_wipe.h"
#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbly {

using nlohmann::json;

namespace {

// Zeroes the strings of a JSON value on every way out of a scope.
class JsonWipeGuard {
public:
    // Keeps a reference, so the value must outlive the guard. Declare the guard after the value:
    // locals are destroyed in reverse order, and the strings are then wiped before their memory is
    // freed.
    explicit JsonWipeGuard(json& value) : value_(value) {}
    ~JsonWipeGuard() { secure::wipeStrings(value_); }
    JsonWipeGuard(const JsonWipeGuard&) = delete;
    JsonWipeGuard& operator=(const JsonWipeGuard&) = delete;

private:
    json& value_;
};

// --- Parsing ------------------------------------------------------------------------------

// Builds the record's JSON value from the parser's events, so that no copy of a code is
// ever freed unzeroed: a value broken off half-way (bad syntax after the code, a number no
// double holds, nesting too deep) is zeroed before it goes, a repeated key's earlier value
// is zeroed before it is replaced, and each string is moved out of the lexer's buffer
// instead of copied. nlohmann's own builder drops a half-built value without zeroing it.
class WipingJsonBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Copying is ruled out because open_ holds pointers into root_, which would still point into
    // the old builder.
    WipingJsonBuilder() = default;
    ~WipingJsonBuilder() { secure::wipeStrings(root_); }
    WipingJsonBuilder(const WipingJsonBuilder&) = delete;
    WipingJsonBuilder& operator=(const WipingJsonBuilder&) = delete;

    // The event methods answer true to go on and false to stop the parser. place never returns
    // null, so a plain value never stops it.
    bool null() { return place(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return place(json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return place(json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return place(json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return place(json(value)) != nullptr; }
    bool string(string_t& value) { return place(json(std::move(value))) != nullptr; }
    // JSON text has no binary values, so this event is refused.
    bool binary(binary_t&) { return false; }
    // The size argument is a hint for formats that announce lengths and is not needed here.
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool key(string_t& name) {
        // Held until the value arrives, as the parser reports a key and its value as separate
        // events.
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Returning false makes sax_parse return false. The exception is passed in, not thrown, so
    // syntax errors end as an ordinary return value.
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    // The whole value, once the text was read to its end.
    std::optional<json> take() {
        if (!complete_) {
            return std::nullopt;
        }
        // Moved out so that the strings change owner without a second copy. The caller now has to
        // wipe them; this builder's destructor finds only null.
        json value = std::move(root_);
        root_ = nullptr;
        return value;
    }

private:
    // Stores a value where the parser stands: as the root, at the end of the open array or under
    // the last key. It returns the stored value's address, which open needs to fill a container in
    // place.
    json* place(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            // A plain value as root is finished at once, while a container is finished only when
            // close empties the stack.
            complete_ = !root_.is_structured();
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            // Growing the array may move its elements, but this breaks no pointer in open_: only
            // the innermost open container grows, and its earlier elements are already closed.
            // Object values stay put when other keys are added.
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Creates a null slot for a new key and finds the earlier value for a repeated one, so the
        // last value wins.
        json& slot = parent[key_];
        secure::wipeStrings(slot);  // a repeated key: the earlier value goes zeroed
        slot = std::move(value);
        return &slot;
    }
    bool open(json container) {
        // Tested before anything is stored. With kMaxJsonDepth containers open the next one is
        // refused, which also limits how deep later recursive walks over the value go.
        if (open_.size() >= kMaxJsonDepth) {
            return false;
        }
        json* placed = place(std::move(container));
        complete_ = false;
        open_.push_back(placed);
        return true;
    }
    bool close() {
        // Pops without a check, because the parser reports an end only after the matching start.
        open_.pop_back();
        complete_ = open_.empty();
        return true;
    }

    json root_;
    std::vector<json*> open_;
    string_t key_;
    bool complete_ = false;
};

// Strict JSON as parseJson reads it; nothing for anything else.
std::optional<json> parseWiping(QByteArrayView payload) {
    // A view over the payload, so no extra copy of the text is made.
    const std::string_view text(payload.data(), static_cast<std::size_t>(payload.size()));
    // The lexer takes a NUL byte as the end of the input; none belongs in JSON text.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    WipingJsonBuilder builder;
    // Strict mode also refuses text after the value. On failure the builder goes out of scope and
    // its destructor wipes whatever had been built.
    if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false)) {
        return std::nullopt;
    }
    return builder.take();
}

// --- Reading the record --------------------------------------------------------------------

// The member under `key`, or null when it is absent or JSON null (an absent value).
const json* member(const json& object, const char* key) {
    // The pointer returned leads into `object` and holds only while that is unchanged. Treating
    // null as absent here gives all readers below the same rule.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each reader leaves `out` absent for an absent key and answers false for a value of
// another JSON type.
bool readText(const json& object, const char* key, std::optional<QString>& out) {
    const json* value = member(object, key);
    if (value == nullptr) {
        return true;
    }
    if (!value->is_string()) {
        return false;
    }
    // get_ref gives the stored string itself, so no std::string copy is made on the way.
    out = fromUtf8(value->get_ref<const std::string&>());
    return true;
}

bool readSecret(const json& object, const char* key, std::optional<SecretString>& out) {
    std::optional<QString> text;
    if (!readText(object, key, text)) {
        return false;
    }
    if (text) {
        // Moved in, so that the text is handed on and not duplicated in a second QString.
        out = SecretString(std::move(*text));
    }
    return true;
}

bool readInteger(const json& object, const char* key, std::optional<std::int64_t>& out) {
    // Tells an absent key, which is fine, from a value that yields no integer, which is not.
    // jsonInt64 alone would return nothing for both.
    if (member(object, key) == nullptr) {
        return true;
    }
    // A whole number written with a fraction or exponent ("5.0", "1e3") counts.
    out = jsonInt64(object, key);
    return out.has_value();
}

bool readBool(const json& object, const char* key, std::optional<bool>& out) {
    const json* value = member(object, key);
    if (value == nullptr) {
        return true;
    }
    if (!value->is_boolean()) {
        return false;
    }
    out = value->get<bool>();
    return true;
}

bool readTextList(const json& object, const char* key, std::optional<QStringList>& out) {
    const json* value = member(object, key);
    if (value == nullptr) {
        return true;
    }
    if (!value->is_array()) {
        return false;
    }
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    for (const auto& element : *value) {
        if (!element.is_string()) {
            // One element of another type refuses the whole list, and `out` stays absent since it
            // is set only at the end. An empty array does give a list, an empty one.
            return false;
        }
        list.append(fromUtf8(element.get_ref<const std::string&>()));
    }
    out = std::move(list);
    return true;
}

// --- Writing the record --------------------------------------------------------------------

json textJson(const QString& text) {
    return text.toStdString();
}

// A JSON string made straight from the UTF-8 of a secret, so that no copy is left behind
// but the one in the returned value.
json secretJson(const SecretString& secret) {
    QByteArray utf8 = secret.text().toUtf8();
    json node = std::string();
    node.get_ref<std::string&>().assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The UTF-8 array was needed only for the conversion and still holds the secret, so it is
    // wiped before it is freed.
    secure::wipe(utf8);
    return node;
}

// --- Building messages ---------------------------------------------------------------------

bool isAsciiLetterOrDigit(QChar c) {
    // Compares code units and does not use QChar's own tests, which also accept letters and digits
    // of other scripts.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Lower-cases ASCII letters only. Host names on the wire are ASCII (IDNA); a non-ASCII
// letter that Unicode lower-cases to ASCII (KELVIN SIGN to "k") then fails validation
// instead of being shown as another host.
QString asciiLowercased(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') {
            // The distance between the cases is 32 in ASCII, so "M" (77) becomes "m" (109).
            c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
        }
    }
    return result;
}

// Keeps absence apart from emptiness: a text made up of removable characters comes back present
// but empty.
std::optional<QString> cleaned(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    return BridgeCodec::cleanText(*text);
}

// Builds the message for the record's type, naming the first required key that is missing. Fields
// belonging to other types are ignored. Texts meant for display are cleaned and the host is
// lower-cased here, before validate, so the limits apply to what the message finally holds. The
// version is not looked at; decode has checked it.
std::expected<BridgeMessage, BridgeError> messageFrom(const BridgeCodec::Wire& wire) {
    const QString& type = wire.type;
    if (type == QLatin1String("hello")) {
        if (!wire.app) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("app")));
        }
        BridgeHello hello;
        hello.app = *wire.app;
        hello.appVersion = wire.appVersion;
        hello.features = wire.features.value_or(QStringList{});
        // The state is optional in a hello, but one that is given has to be known. A status,
        // further down, cannot do without it.
        if (wire.state) {
            hello.state = bridgeStateFromString(*wire.state);
            if (!hello.state) {
                return std::unexpected(BridgeError::invalidField(QStringLiteral("state")));
            }
        }
        return BridgeMessage::hello(std::move(hello));
    }
    if (type == QLatin1String("code")) {
        if (!wire.id) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("id")));
        }
        if (!wire.code) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("code")));
        }
        if (!wire.sender) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("sender")));
        }
        if (!wire.expiresAt) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("expiresAt")));
        }
        BridgeCode code;
        code.id = *wire.id;
        code.code = *wire.code;
        // Without a display form the code itself is shown. It passes the display rule too, having
        // at most 12 characters where 16 are allowed.
        code.display = wire.display.value_or(*wire.code);
        code.sender = BridgeCodec::cleanText(*wire.sender);
        code.account = cleaned(wire.account);
        code.accountColor = wire.accountColor;
        code.expiresAt = *wire.expiresAt;
        // An absent flag counts as false, so a record must claim verification explicitly.
        // clearAfter, by contrast, stays absent, and so remains distinct from 0.
        code.verified = wire.verified.value_or(false);
        code.newSender = wire.newSender.value_or(false);
        code.clearAfter = wire.clearAfter;
        return BridgeMessage::code(std::move(code));
    }
    if (type == QLatin1String("link")) {
        if (!wire.id) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("id")));
        }
        if (!wire.sender) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("sender")));
        }
        if (!wire.host) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("host")));
        }
        if (!wire.expiresAt) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("expiresAt")));
        }
        BridgeLink link;
        link.id = *wire.id;
        link.sender = BridgeCodec::cleanText(*wire.sender);
        // Must come before validation and display, so that one host is not held in several
        // spellings.
        link.host = asciiLowercased(*wire.host);
        link.account = cleaned(wire.account);
        link.accountColor = wire.accountColor;
        link.verified = wire.verified.value_or(false);
        link.expiresAt = *wire.expiresAt;
        return BridgeMessage::link(std::move(link));
    }
    if (type == QLatin1String("revoke")) {
        if (!wire.id) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("id")));
        }
        return BridgeMessage::revoke(*wire.id);
    }
    if (type == QLatin1String("event")) {
        if (!wire.id) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("id")));
        }
        // A missing event and an unknown name both end up as nothing here and give the same error.
        const auto event = wire.event ? bridgeEventFromString(*wire.event) : std::nullopt;
        if (!event) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("event")));
        }
        return BridgeMessage::event(*wire.id, *event);
    }
    if (type == QLatin1String("status")) {
        const auto state = wire.state ? bridgeStateFromString(*wire.state) : std::nullopt;
        if (!state) {
            return std::unexpected(BridgeError::invalidField(QStringLiteral("state")));
        }
        return BridgeMessage::status(*state);
    }
    return std::unexpected(BridgeError::unknownType(type));
}

// --- Validation ----------------------------------------------------------------------------

template <class Predicate>
bool allOf(QStringView text, Predicate predicate) {
    // An empty text passes; a lower bound on the length has to come from asciiRule.
    for (const QChar c : text) {
        if (!predicate(c)) {
            return false;
        }
    }
    return true;
}

// Rules over single ASCII characters: each allowed character is one code unit and one
// character, so the length in characters is the length in code units.
template <class Predicate>
bool asciiRule(QStringView text, qsizetype minimum, qsizetype maximum, Predicate predicate) {
    // The length is tested first, so an overlong text is refused without being walked through.
    return text.size() >= minimum && text.size() <= maximum && allOf(text, predicate);
}

// Counts what a reader sees as one character: a letter with a combining accent is two code units
// but counts once.
bool atMostCharacters(QStringView text, qsizetype maximum) {
    // A character is at least one code unit, so a short text needs no counting.
    return text.size() <= maximum || text::graphemeCount(text) <= maximum;
}

bool validId(QStringView id) {
    // Between 8 and 64 hex digits or hyphens. A UUID in its usual form, with 32 digits and 4
    // hyphens, has 36 and fits.
    return asciiRule(id, 8, 64, [](QChar c) { return isHexDigit(c) || c == QLatin1Char('-'); });
}

bool validAccountColor(QStringView color) {
    // The size test has to stay first, because front and sliced need a text that is long enough.
    // "#1a2B3c" passes, the three-digit short form does not.
    return color.size() == 7 && color.front() == QLatin1Char('#') && allOf(color.sliced(1), isHexDigit);
}

std::expected<void, BridgeError> fail(const char* key) {
    return std::unexpected(BridgeError::invalidField(QString::fromLatin1(key)));
}

// The rules that codes and links share. Absent optional fields pass, and the first broken rule
// names its key.
std::expected<void, BridgeError> validateSenderAndAccount(const QString& sender, const std::optional<QString>& account,
                                                          const std::optional<QString>& accountColor) {
    if (!atMostCharacters(sender, 120)) {
        return fail("sender");
    }
    if (account && !atMostCharacters(*account, 120)) {
        return fail("account");
    }
    if (accountColor && !validAccountColor(*accountColor)) {
        return fail("accountColor");
    }
    return {};
}

}  // namespace

// --- Wire ----------------------------------------------------------------------------------

BridgeCodec::Wire BridgeCodec::Wire::from(const BridgeMessage& message) {
    // Fields that the message's type does not have stay absent, and toJson leaves those out. The
    // version is not set here, so the record carries the one a new Wire starts with.
    Wire wire;
    wire.type = message.type();
    if (const auto* hello = message.asHello()) {
        wire.app = hello->app;
        wire.appVersion = hello->appVersion;
        // Set even when the list is empty, so a hello is always written with its features.
        wire.features = hello->features;
        if (hello->state) {
            wire.state = toString(*hello->state);
        }
    } else if (const auto* code = message.asCode()) {
        wire.id = code->id;
        wire.code = code->code;
        wire.display = code->display;
        wire.sender = code->sender;
        wire.account = code->account;
        wire.accountColor = code->accountColor;
        wire.expiresAt = code->expiresAt;
        // Both flags are set whatever their value, so false is written out and not left for the
        // reader to assume.
        wire.verified = code->verified;
        wire.newSender = code->newSender;
        wire.clearAfter = code->clearAfter;
    } else if (const auto* link = message.asLink()) {
        wire.id = link->id;
        wire.sender = link->sender;
        wire.host = link->host;
        wire.account = link->account;
        wire.accountColor = link->accountColor;
        wire.verified = link->verified;
        wire.expiresAt = link->expiresAt;
    } else if (const auto* revoke = message.asRevoke()) {
        wire.id = revoke->id;
    } else if (const auto* event = message.asEvent()) {
        wire.id = event->id;
        wire.event = toString(event->event);
    } else if (const auto* status = message.asStatus()) {
        wire.state = toString(status->state);
    }
    return wire;
}

// Reads all or nothing: one field of the wrong JSON type refuses the record, even a field that
// this message type does not use. Which keys are required is left to messageFrom, and unknown keys
// are skipped.
std::expected<BridgeCodec::Wire, BridgeError> BridgeCodec::Wire::fromJson(const json& object) {
    const auto invalid = std::unexpected(BridgeError::invalidJSON());
    if (!object.is_object()) {
        return invalid;
    }
    Wire wire;
    // decode has already checked the version to give a more precise error. The test here keeps the
    // function usable by itself, where any problem is simply invalidJSON.
    const auto version = jsonInt64(object, "v");
    if (!version) {
        return invalid;
    }
    wire.v = *version;
    const json* type = member(object, "type");
    if (type == nullptr || !type->is_string()) {
        return invalid;
    }
    wire.type = fromUtf8(type->get_ref<const std::string&>());
    // The chain stops at the first reader that answers false; the fields already read are dropped
    // with the record.
    const bool read = readText(object, "app", wire.app) && readText(object, "appVersion", wire.appVersion) &&
                      readTextList(object, "features", wire.features) && readText(object, "state", wire.state) &&
                      readText(object, "id", wire.id) && readSecret(object, "code", wire.code) &&
                      readSecret(object, "display", wire.display) && readText(object, "sender", wire.sender) &&
                      readText(object, "account", wire.account) &&
                      readText(object, "accountColor", wire.accountColor) && readText(object, "host", wire.host) &&
                      readInteger(object, "expiresAt", wire.expiresAt) && readBool(object, "verified", wire.verified) &&
                      readBool(object, "newSender", wire.newSender) &&
                      readInteger(object, "clearAfter", wire.clearAfter) && readText(object, "event", wire.event);
    if (!read) {
        return invalid;
    }
    return wire;
}

// The returned object holds the code and its display form in plain text, so the caller has to wipe
// it, as encode does with a guard. The order of the calls below does not set the order of the
// keys, since nlohmann's default object sorts them.
json BridgeCodec::Wire::toJson() const {
    json object = json::object();
    object["v"] = v;
    object["type"] = textJson(type);
    const auto putText = [&object](const char* key, const std::optional<QString>& value) {
        if (value) {
            object[key] = textJson(*value);
        }
    };
    const auto putSecret = [&object](const char* key, const std::optional<SecretString>& value) {
        if (value) {
            // Goes through secretJson and not textJson, which would leave an unwiped std::string
            // behind.
            object[key] = secretJson(*value);
        }
    };
    const auto putInteger = [&object](const char* key, const std::optional<std::int64_t>& value) {
        if (value) {
            object[key] = *value;
        }
    };
    const auto putBool = [&object](const char* key, const std::optional<bool>& value) {
        if (value) {
            object[key] = *value;
        }
    };
    putText("app", app);
    putText("appVersion", appVersion);
    // A present but empty list becomes an empty array, while an absent one writes no key at all.
    if (features) {
        json list = json::array();
        for (const QString& feature : *features) {
            list.push_back(textJson(feature));
        }
        object["features"] = std::move(list);
    }
    putText("state", state);
    putText("id", id);
    putSecret("code", code);
    putSecret("display", display);
    putText("sender", sender);
    putText("account", account);
    putText("accountColor", accountColor);
    putText("host", host);
    putInteger("expiresAt", expiresAt);
    putBool("verified", verified);
    putBool("newSender", newSender);
    putInteger("clearAfter", clearAfter);
    putText("event", event);
    return object;
}

QString BridgeCodec::Wire::description() const {
    QString text = QStringLiteral("Wire(type: ") + type;
    // Only the type and a part of the id are shown. Keep code, display and sender out of here, as
    // such descriptions tend to end up in logs.
    if (id) {
        text += QStringLiteral(", id: ") + bridgeIdPrefix(*id);
    }
    return text + QLatin1Char(')');
}

QDebug operator<<(QDebug debug, const BridgeCodec::Wire& wire) {
    // Restores the stream's spacing and quoting afterwards, so that the settings below do not
    // affect what the caller prints next.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << wire.debugDescription();
    return debug;
}

// --- Codec ---------------------------------------------------------------------------------

std::expected<QByteArray, BridgeError> BridgeCodec::encode(const BridgeMessage& message) {
    json object = Wire::from(message).toJson();
    // Placed right after the object is built, so that every return below wipes it.
    JsonWipeGuard wipeObject(object);
    auto written = writeJson(object, JsonWriteOptions{.pretty = false, .escapeSlashes = false});
    if (!written) {
        // Qt hands over valid UTF-8 and the record holds no doubles, so this cannot
        // happen; the writer's error names a key, never a value.
        return std::unexpected(BridgeError::invalidJSON());
    }
    // A reference into `written`, which no guard covers: each return from here on has to wipe it
    // by hand, as those below do.
    std::string& text = *written;
    const auto size = static_cast<std::int64_t>(text.size());
    // The size comes before the rules: a record too large for a frame is refused as such.
    if (size > BridgeProtocol::maxFrameBytes) {
        secure::wipe(text);
        return std::unexpected(BridgeError::frameTooLarge(size));
    }
    // Checks the message and not the text, so it would give the same answer earlier. Only the
    // order of the errors depends on its place.
    if (auto valid = validate(message); !valid) {
        secure::wipe(text);
        return std::unexpected(valid.error());
    }
    // This copy carries the code in plain text out of the function, and wiping it after use is up
    // to the caller.
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    secure::wipe(text);
    return bytes;
}

// Decoding runs in this order, and the first failure is the answer: the payload's size
// (frameTooLarge), JSON syntax and a top-level object (invalidJSON), "v" present as an
// integer (invalidField "v") and equal to 1 (unsupportedVersion), the record's types
// (invalidJSON), the message's required keys in the type's order (invalidField) or an
// unknown type (unknownType), then validation.
std::expected<BridgeMessage, BridgeError> BridgeCodec::decode(QByteArrayView payload) {
    // Comes first so that an oversized payload costs no parsing and no memory.
    if (payload.size() > BridgeProtocol::maxFrameBytes) {
        return std::unexpected(BridgeError::frameTooLarge(payload.size()));
    }
    auto parsed = parseWiping(payload);
    if (!parsed) {
        return std::unexpected(BridgeError::invalidJSON());
    }
    json& object = *parsed;
    // Covers the failures and the success alike. By the time it runs, the message holds strings of
    // its own and no longer needs the JSON.
    JsonWipeGuard wipeObject(object);
    if (!object.is_object()) {
        return std::unexpected(BridgeError::invalidJSON());
    }
    // Separates a version that is missing or null from the general invalidJSON that Wire::fromJson
    // would give.
    if (member(object, "v") == nullptr) {
        return std::unexpected(BridgeError::invalidField(QStringLiteral("v")));
    }
    const auto version = jsonInt64(object, "v");
    if (!version) {
        return std::unexpected(BridgeError::invalidField(QStringLiteral("v")));
    }
    // Checked before the other fields are read, because a record of another version may give them
    // other types. The sender then learns of the version and not of a seemingly broken record.
    if (*version != BridgeProtocol::version) {
        return std::unexpected(BridgeError::unsupportedVersion(*version));
    }
    const auto wire = Wire::fromJson(object);
    if (!wire) {
        return std::unexpected(wire.error());
    }
    // From here the JSON is no longer used; the remaining errors are about meaning and name the
    // field concerned.
    auto message = messageFrom(*wire);
    if (!message) {
        return std::unexpected(message.error());
    }
    if (auto valid = validate(*message); !valid) {
        return std::unexpected(valid.error());
    }
    return message;
}

// Checks ranges and characters, field by field in a fixed order, so a message with several faults
// reports the first. It changes nothing: cleaning and lower-casing belong to messageFrom, and a
// message given to encode is judged as it stands.
std::expected<void, BridgeError> BridgeCodec::validate(const BridgeMessage& message) {
    if (const auto* hello = message.asHello()) {
        if (!atMostCharacters(hello->app, 120)) {
            return fail("app");
        }
        if (hello->features.size() > 16) {
            return fail("features");
        }
        return {};
    }
    if (const auto* code = message.asCode()) {
        if (!validId(code->id)) {
            return fail("id");
        }
        // The code is 4 to 12 ASCII letters or digits with no separators. The display form below
        // may also have spaces and may be empty, so "123 456" is fine there but not here.
        if (!asciiRule(code->code.view(), 4, 12, isAsciiLetterOrDigit)) {
            return fail("code");
        }
        if (!asciiRule(code->display.view(), 0, 16,
                       [](QChar c) { return isAsciiLetterOrDigit(c) || c == QLatin1Char(' '); })) {
            return fail("display");
        }
        if (auto valid = validateSenderAndAccount(code->sender, code->account, code->accountColor); !valid) {
            return valid;
        }
        // Both ends are allowed, 0 as well as 3600, and an absent value passes.
        if (code->clearAfter && (*code->clearAfter < 0 || *code->clearAfter > 3600)) {
            return fail("clearAfter");
        }
        return {};
    }
    if (const auto* link = message.asLink()) {
        if (!validId(link->id)) {
            return fail("id");
        }
        if (auto valid = validateSenderAndAccount(link->sender, link->account, link->accountColor); !valid) {
            return valid;
        }
        // Dots and hyphens join the letters and digits, so a host with a port, a path or a
        // non-ASCII letter is refused. 253 is the usual limit for a full DNS name.
        if (!asciiRule(link->host, 1, 253, [](QChar c) {
                return isAsciiLetterOrDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-');
            })) {
            return fail("host");
        }
        return {};
    }
    if (const auto* revoke = message.asRevoke()) {
        return validId(revoke->id) ? std::expected<void, BridgeError>{} : fail("id");
    }
    if (const auto* event = message.asEvent()) {
        return validId(event->id) ? std::expected<void, BridgeError>{} : fail("id");
    }
    // A status arrives here. Its state is already one of the known values, so there is nothing
    // left to check.
    return {};
}

QString BridgeCodec::cleanText(QStringView text) {
    QString kept;
    // The result can only be shorter than the input, so this one allocation is enough.
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Every control character (Cc) and every bidirectional formatting character lies
        // in the BMP, so surrogate halves are always kept.
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        // These characters are invisible but can reorder the text around them, so a sender could
        // look like someone else. They are dropped and not replaced: "A", U+202E, "B" becomes
        // "AB".
        const bool bidi = u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
        if (!control && !bidi) {
            kept.append(c);
        }
    }
    // Trimming has to come last. In a text that starts with a control character and then a space,
    // the space reaches the edge only once the control character is gone.
    return text::trimmed(kept);
}

}  // namespace orbly
