/*
 * Turns stored JSON bytes into an engine configuration and judges whether the result can be used.
 * Decoding passes through a size check, a parse, typed field reads, a second pass over the same
 * text that counts the keys written under "transport", and the limits of isWellFormed; a failure
 * at any step gives nullopt with no reason. validate is a separate step that does name a reason,
 * and an empty path passes the first but not the second. The predicates at the end judge plain
 * owner ids and mode bits and share nothing with the rest.
 */
#include "kit/dictation/dictation_external_engine_configuration.h"

#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"

#include <QDir>

#include <string>
#include <string_view>
#include <vector>

namespace orbly {

namespace {

using Configuration = DictationExternalEngineConfiguration;

// General category Cc.
bool isControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Walks by code point, not by UTF-16 unit. nextCodePoint moves i forward itself, so the loop
// header has no increment.
bool hasControlCharacter(QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        if (isControl(text::nextCodePoint(text, i))) {
            return true;
        }
    }
    return false;
}

qsizetype utf8Size(const QString& text) { return text.toUtf8().size(); }

bool pathIsWellFormed(const QString& path) {
    if (path.isEmpty()) {
        return true;  // validate reports it
    }
    // The limit counts UTF-8 bytes, not characters: 600 letters of two bytes each make 1200 and
    // are refused.
    if (utf8Size(path) > Configuration::maxPathBytes || hasControlCharacter(path) || !path.startsWith(u'/')) {
        return false;
    }
    const QStringList pieces = path.split(u'/');
    // A path that starts with "/" splits into an empty first piece, so the check begins at 1.
    // "/usr/bin" gives "", "usr", "bin" and passes; "/usr/" ends in an empty piece and "/" gives
    // two of them, so both are refused.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty() || piece == u"." || piece == u"..") {
            return false;
        }
    }
    return true;
}

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// One element that is not a string fails the whole array instead of being skipped, so the argument
// positions can't shift. An empty array gives an empty list, not nullopt.
std::optional<QStringList> stringArray(const nlohmann::json& object, std::string_view key) {
    const auto array = jsonArray(object, key);
    if (!array) {
        return std::nullopt;
    }
    QStringList out;
    for (const nlohmann::json& element : *array) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        out.append(QString::fromStdString(element.get<std::string>()));
    }
    return out;
}

// Counts the keys written in the top-level "transport" object (the last one when the key
// is repeated, as the reader keeps the last value). The reader keeps only the last of a
// repeated key, so a doubled "process" would otherwise pass as one.
class TransportKeyCounter : public nlohmann::json_sax<nlohmann::json> {
public:
    // Stays empty until a top-level transport object has closed; a later one under the same key
    // overwrites it.
    std::optional<std::size_t> transportKeys;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        // With one open frame that is an object, the parser stands directly in the root. A
        // "transport" key nested deeper finds more frames and is not counted.
        const bool isTransport = frames_.size() == 1 && frames_.front().isObject && frames_.front().key == "transport";
        frames_.push_back({true, {}});
        if (isTransport) {
            // Taken after the push, so it is the depth at which the object's own keys arrive, here
            // 2. For {"transport":{"process":{"path":"/a"},"process":{}}} both "process" keys are
            // counted, while "path" arrives at depth 3 and is not.
            counted_ = frames_.size();
            keys_ = 0;
        }
        return true;
    }
    bool key(string_t& key) override {
        frames_.back().key = key;
        if (counted_ == frames_.size()) {
            ++keys_;
        }
        return true;
    }
    bool end_object() override {
        // Has to run before pop_back, while frames_ still includes the closing object. Clearing
        // counted_ keeps the keys of later objects at the same depth out of the count.
        if (counted_ == frames_.size()) {
            transportKeys = keys_;
            counted_ = 0;
        }
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        frames_.push_back({false, {}});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // One open object or array. Arrays get a frame too, or the depth would be wrong for objects
    // inside them; key is the last key read at this level.
    struct Frame {
        bool isObject = false;
        std::string key;
    };
    std::vector<Frame> frames_;
    std::size_t counted_ = 0;  // depth of the transport object being counted, 0 for none
    std::size_t keys_ = 0;
};

// Gives nullopt both when the text fails to parse and when the root holds no transport object.
std::optional<std::size_t> transportKeyCount(std::string_view text) {
    TransportKeyCounter counter;
    try {
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &counter, nlohmann::json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return counter.transportKeys;
}

std::optional<Configuration::Transport> decodeTransport(const nlohmann::json& object, std::size_t writtenKeys) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    // Exactly one key, written once, and it is one of the two cases.
    const bool hasProcess = object.contains("process");
    const bool hasSocket = object.contains("unixSocket");
    // object.size() can't show a key written twice, so the count from the text is needed beside
    // it. Once the size is one, hasProcess == hasSocket can only mean that both are false, which
    // refuses a single unknown key.
    if (writtenKeys != 1 || object.size() != 1 || hasProcess == hasSocket) {
        return std::nullopt;  // "Invalid number of keys found, expected one."
    }
    if (hasProcess) {
        const nlohmann::json& payload = object["process"];
        const auto path = jsonString(payload, "path");
        const auto arguments = stringArray(payload, "arguments");
        if (!path || !arguments) {
            return std::nullopt;
        }
        return Configuration::Transport::process(QString::fromStdString(*path), *arguments);
    }
    const auto path = jsonString(object["unixSocket"], "path");
    if (!path) {
        return std::nullopt;
    }
    return Configuration::Transport::unixSocket(QString::fromStdString(*path));
}

}  // namespace

std::optional<Configuration> Configuration::decode(const std::optional<QByteArray>& data) {
    // The size is bounded before any parsing, so the two passes below work on at most
    // maxDataBytes.
    if (!data || data->isEmpty() || data->size() > maxDataBytes) {
        return std::nullopt;
    }
    const std::string_view text(data->constData(), static_cast<std::size_t>(data->size()));
    const auto json = parseJson(text);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto enabled = jsonBool(*json, "enabled");
    const auto name = jsonString(*json, "name");
    const auto transportObject = jsonObject(*json, "transport");
    if (!enabled || !name || !transportObject) {
        return std::nullopt;
    }
    const auto writtenKeys = transportKeyCount(text);
    if (!writtenKeys) {
        return std::nullopt;
    }
    const auto transport = decodeTransport(*transportObject, *writtenKeys);
    if (!transport) {
        return std::nullopt;
    }
    Configuration configuration{*enabled, QString::fromStdString(*name), *transport};
    if (!configuration.isWellFormed()) {
        return std::nullopt;
    }
    return configuration;
}

// Arguments are checked for the process kind only. They may hold tabs, which the name and the path
// may not, as those refuse every control character.
bool Configuration::isWellFormed() const {
    if (text::graphemeCount(name) > maxNameLength || hasControlCharacter(name)) {
        return false;
    }
    if (transport.kind == Transport::Kind::process) {
        if (transport.arguments.size() > maxArgumentCount) {
            return false;
        }
        for (const QString& argument : transport.arguments) {
            // The system ends each argument of a process at a NUL, so one inside the text would
            // cut the argument short.
            if (utf8Size(argument) > maxArgumentBytes || argument.contains(QChar(0)) || argument.contains(u'\n') ||
                argument.contains(u'\r')) {
                return false;
            }
        }
    }
    return pathIsWellFormed(transport.path);
}

std::optional<Configuration::Problem> Configuration::validate(const std::optional<QString>& installRoot) const {
    if (!enabled) {
        return Problem::disabled;
    }
    // Only a local copy is trimmed; transport.path keeps its spaces, so whoever uses the path
    // later still sees them.
    const QString path = trimmedOfSpacesAndTabs(transport.path);
    if (path.isEmpty()) {
        return Problem::emptyPath;
    }
    if (!path.startsWith(u'/')) {
        return Problem::relativePath;
    }
    if (path.contains(u".app/Contents/") && path.contains(u"Orbly.app")) {
        return Problem::insideAppBundle;
    }
    if (installRoot && !installRoot->isEmpty()) {
        const QString root = QDir::cleanPath(*installRoot);
        // cleanPath drops a trailing slash except on "/" itself, so one is added only where it is
        // missing: "/opt/x/" becomes "/opt/x" and then "/opt/x/", while "/" stays.
        const QString prefix = root.endsWith(u'/') ? root : root + u'/';
        const QString cleaned = QDir::cleanPath(path);
        // The path is cleaned too, so with the root "/usr" the path "/usr/lib/../bin/Orbly"
        // compares as "/usr/bin/Orbly". The slash after "libexec/orbly" keeps a neighbour such as
        // "libexec/orbly-tools" from matching; the folder itself then needs its own comparison.
        if (cleaned == prefix + QStringLiteral("bin/Orbly") || cleaned.startsWith(prefix + QStringLiteral("libexec/orbly/")) ||
            cleaned == prefix + QStringLiteral("libexec/orbly")) {
            return Problem::insideAppBundle;
        }
    }
    return std::nullopt;
}

namespace DictationExternalPathTrust {

namespace {

bool ownedByUserOrRoot(std::uint32_t owner, std::uint32_t user) { return owner == user || owner == 0; }

}  // namespace

// 0022 joins the write bits of group (0020) and others (0002). Mode 0755 leaves 0 and passes; 0775
// leaves 0020 and fails.
bool isTrustedExecutable(std::uint32_t owner, std::uint32_t mode, std::uint32_t user) {
    return ownedByUserOrRoot(owner, user) && (mode & 0022) == 0;
}

bool isTrustedSocket(std::uint32_t owner, std::uint32_t user) { return ownedByUserOrRoot(owner, user); }

// In a directory with the sticky bit (01000), users can't remove or rename entries that others
// own, so 01777 passes where 0777 fails.
bool isTrustedDirectory(std::uint32_t owner, std::uint32_t mode, std::uint32_t user) {
    return ownedByUserOrRoot(owner, user) && ((mode & 0002) == 0 || (mode & 01000) != 0);
}

}  // namespace DictationExternalPathTrust

}  // namespace orbly
