/*
 * Stores writing styles by app and by web host, picks the one that fits a dictation context, and
 * reads and writes the two maps as JSON. The two-map constructor, the setters and the lookup pass
 * keys through the same normalising functions, so a stored key and a queried one meet in one form.
 * Lookup tries the host and its parent domains before the app, and the first hit wins. JSON errors
 * travel back as values, and the first bad entry fails the whole conversion.
 */
#include "kit/dictation/dictation_mode_overrides.h"

#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/qstring_text.h"

#include <algorithm>

namespace orbly {

namespace {

// Walks the given keys in code-point order so that of two keys normalising alike the
// later one wins, independent of how the map happens to order them.
DictationModeOverrides::Map normalized(const DictationModeOverrides::Map& map, QString (*normalize)(QStringView)) {
    // QMap orders keys by UTF-16 code unit, which puts characters above U+FFFF before U+E000,
    // hence the separate sort.
    QStringList keys = map.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return codePointLess(a, b); });
    DictationModeOverrides::Map result;
    for (const QString& key : keys) {
        result.insert(normalize(key), map.value(key));
    }
    return result;
}

QString normalizeBundleID(QStringView bundleID) { return text::lowercased(bundleID); }

// The caller must have checked that `object` is a JSON object. Errors name the outer member, not
// the entry that failed.
std::expected<DictationModeOverrides::Map, CallCodingError> decodeMap(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::missing, key});
    }
    if (!it->is_object()) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, key});
    }
    DictationModeOverrides::Map map;
    for (const auto& [name, value] : it->items()) {
        if (!value.is_string()) {
            return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, key});
        }
        // get_ref throws on another JSON type, so the string check above has to come first.
        const auto mode = dictationModeFromString(text::fromUtf8(value.get_ref<const std::string&>()));
        if (!mode) {
            return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, key});
        }
        map.insert(text::fromUtf8(name), *mode);
    }
    return map;
}

std::expected<nlohmann::json, CallCodingError> encodeMap(const DictationModeOverrides::Map& map, const char* key) {
    nlohmann::json object = nlohmann::json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // UTF-8 has no form for a lone surrogate; converting would alter the key.
        if (!QStringView(it.key()).isValidUtf16()) {
            return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, key});
        }
        object[it.key().toStdString()] = toString(it.value()).toStdString();
    }
    return object;
}

}  // namespace

DictationModeOverrides::DictationModeOverrides(const Map& byBundleID, const Map& byWebHost)
    : byBundleID(normalized(byBundleID, &normalizeBundleID)), byWebHost(normalized(byWebHost, &normalizeHost)) {}

QString DictationModeOverrides::normalizeHost(QStringView host) {
    QString result = text::lowercased(text::trimmed(host));
    if (result.startsWith(u"www.")) {
        result.remove(0, 4);
    }
    return result;
}

void DictationModeOverrides::setBundleMode(std::optional<DictationMode> mode, QStringView bundleID) {
    if (mode) {
        byBundleID.insert(normalizeBundleID(bundleID), *mode);
    } else {
        byBundleID.remove(normalizeBundleID(bundleID));
    }
}

void DictationModeOverrides::setHostMode(std::optional<DictationMode> mode, QStringView host) {
    if (mode) {
        byWebHost.insert(normalizeHost(host), *mode);
    } else {
        byWebHost.remove(normalizeHost(host));
    }
}

// "a.mail.example.com" is tried whole, then as "mail.example.com", then as "example.com". The dot
// test runs after a label is cut off, so a host given without a dot, such as "localhost", is still
// looked up once.
std::optional<DictationMode> DictationModeOverrides::mode(const DictationContext& context) const {
    if (context.webHost) {
        QString host = normalizeHost(*context.webHost);
        while (!host.isEmpty()) {
            if (const auto it = byWebHost.constFind(host); it != byWebHost.constEnd()) {
                return *it;
            }
            const qsizetype dot = host.indexOf(u'.');
            if (dot < 0) {
                break;
            }
            host.remove(0, dot + 1);
            // A bare top-level label is never looked up.
            if (!host.contains(u'.')) {
                break;
            }
        }
    }
    if (context.bundleID) {
        if (const auto it = byBundleID.constFind(normalizeBundleID(*context.bundleID)); it != byBundleID.constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

DictationMode DictationModeOverrides::effectiveMode(const DictationContext& context) const {
    return mode(context).value_or(defaultMode(context.category));
}

// With no override the request keeps the mode it came with; unlike effectiveMode, the category's
// default is not consulted.
DictationRequest DictationModeOverrides::applyingTo(DictationRequest request) const {
    if (const auto found = mode(request.context)) {
        request.mode = *found;
    }
    return request;
}

std::expected<nlohmann::json, CallCodingError> DictationModeOverrides::encode() const {
    auto bundles = encodeMap(byBundleID, "byBundleID");
    if (!bundles) {
        return std::unexpected(bundles.error());
    }
    auto hosts = encodeMap(byWebHost, "byWebHost");
    if (!hosts) {
        return std::unexpected(hosts.error());
    }
    // nlohmann reads a brace list of pairs that start with a string as an object, not as an array.
    return nlohmann::json{{"byBundleID", std::move(*bundles)}, {"byWebHost", std::move(*hosts)}};
}

std::expected<DictationModeOverrides, CallCodingError> DictationModeOverrides::decode(const nlohmann::json& object) {
    if (!object.is_object()) {
        // The error carries no member name, as the value as a whole has the wrong type.
        return std::unexpected(CallCodingError{CallCodingError::Kind::wrongType, {}});
    }
    auto bundles = decodeMap(object, "byBundleID");
    if (!bundles) {
        return std::unexpected(bundles.error());
    }
    auto hosts = decodeMap(object, "byWebHost");
    if (!hosts) {
        return std::unexpected(hosts.error());
    }
    // The fields are assigned directly because the two-map constructor would normalise the keys.
    DictationModeOverrides overrides;
    overrides.byBundleID = std::move(*bundles);
    overrides.byWebHost = std::move(*hosts);
    return overrides;
}

}  // namespace orbly
