/*
 * Builds the description of the front app and converts it to and from JSON. encode leaves absent
 * fields out instead of writing null, while decode accepts either for the optional ones. decode
 * stops at the first field that fails and returns its error, so no partly filled context gets out.
 */
#include "kit/dictation/dictation_context.h"

#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"

#include <limits>
#include <utility>

namespace orbly {

DictationContext::DictationContext(std::optional<QString> bundleID, std::optional<QString> appName,
                                   std::optional<std::int32_t> processID, std::optional<QString> webHost,
                                   AppCategory category)
    : bundleID(std::move(bundleID)), appName(std::move(appName)), processID(processID), category(category) {
    // Just the host is lower-cased; the bundle identifier and the app name keep the case they came
    // in.
    if (webHost) {
        this->webHost = text::lowercased(*webHost);
    }
}

// One shared instance, built on the first call, so the reference can be kept.
const DictationContext& DictationContext::unknown() {
    static const DictationContext context(std::nullopt, std::nullopt, std::nullopt, std::nullopt, AppCategory::other);
    return context;
}

nlohmann::json DictationContext::encode() const {
        nlohmann::json object = nlohmann::json::object();
    if (bundleID) {
        object["bundleID"] = bundleID->toStdString();
    }
    if (appName) {
        object["appName"] = appName->toStdString();
    }
    if (processID) {
        object["processID"] = *processID;
    }
    if (webHost) {
        object["webHost"] = webHost->toStdString();
    }
    // Written without a condition because decode refuses an object that has no category.
    object["category"] = toString(category).toStdString();
    return object;
}

std::expected<DictationContext, CallCodingError> DictationContext::decode(const nlohmann::json& object) {
    using Kind = CallCodingError::Kind;
    const auto bundleID = CallCoding::decodeOptionalString(object, "bundleID");
    if (!bundleID) {
        return std::unexpected(bundleID.error());
    }
    const auto appName = CallCoding::decodeOptionalString(object, "appName");
    if (!appName) {
        return std::unexpected(appName.error());
    }
    std::optional<std::int32_t> processID;
    if (const auto it = object.find("processID"); it != object.end() && !it->is_null()) {
        if (!it->is_number()) {
            return std::unexpected(CallCodingError{Kind::wrongType, "processID"});
        }
        // The range is checked before the narrowing cast: 2147483648, one above the 32-bit
        // maximum, gives invalidValue instead of wrapping to a negative number. Text in this field
        // has already failed as wrongType.
        const auto value = jsonInt64(object, "processID");
        if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
            *value > std::numeric_limits<std::int32_t>::max()) {
            return std::unexpected(CallCodingError{Kind::invalidValue, "processID"});
        }
        processID = static_cast<std::int32_t>(*value);
    }
    const auto webHost = CallCoding::decodeOptionalString(object, "webHost");
    if (!webHost) {
        return std::unexpected(webHost.error());
    }
    const auto categoryText = CallCoding::decodeString(object, "category");
    if (!categoryText) {
        return std::unexpected(categoryText.error());
    }
    // An unknown name fails the whole decode; it does not fall back to other.
    const auto category = appCategoryFromString(*categoryText);
    if (!category) {
        return std::unexpected(CallCodingError{Kind::invalidValue, "category"});
    }
    // The host is withheld here because the constructor would change its case. Setting it
    // afterwards lets a decoded context encode to the same host text.
    DictationContext context(*bundleID, *appName, processID, std::nullopt, *category);
    context.webHost = *webHost;  // as written, not lower-cased
    return context;
}

}  // namespace orbly
