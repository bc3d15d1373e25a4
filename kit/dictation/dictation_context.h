#pragma once

#include "kit/calls/call_context.h"
#include "kit/dictation/app_category.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace orbly {

// The app that receives dictated text.
struct DictationContext {
    std::optional<QString> bundleID;
    std::optional<QString> appName;
    std::optional<std::int32_t> processID;
    std::optional<QString> webHost;  // host of the page in the front browser; lower-cased by the initialiser
    AppCategory category = AppCategory::other;

    // Stores every value unchanged but the host, which is lower-cased.
    DictationContext(std::optional<QString> bundleID, std::optional<QString> appName,
                     std::optional<std::int32_t> processID, std::optional<QString> webHost, AppCategory category);

    // No app, name, process or host; category other. For wherever no front app is known.
    static const DictationContext& unknown();

    // Keys "bundleID", "appName", "processID", "webHost", "category"; absent optionals are
    // left out. Decoding requires "category", reads a missing or null optional as absent
    // and keeps the host as written.
    nlohmann::json encode() const;
    static std::expected<DictationContext, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const DictationContext&) const = default;
};

}  // namespace orbly
