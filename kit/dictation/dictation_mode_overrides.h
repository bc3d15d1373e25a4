#pragma once

#include "kit/calls/call_context.h"
#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_request.h"

#include <nlohmann/json.hpp>

#include <QMap>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace orbly {

// The user's writing style per app (bundle identifier) and per web site (host).
struct DictationModeOverrides {
    using Map = QMap<QString, DictationMode>;

    Map byBundleID;  // lower-cased bundle identifiers
    Map byWebHost;   // hosts as normalizeHost gives them

    DictationModeOverrides() = default;
    // Normalises every key. Keys that normalise alike keep the entry of the key that
    // comes last in code-point order, whatever order the maps hold them in.
    DictationModeOverrides(const Map& byBundleID, const Map& byWebHost);

    // Lower-cased, trimmed of white space and without one leading "www."; nothing else.
    static QString normalizeHost(QStringView host);

    bool isEmpty() const { return byBundleID.isEmpty() && byWebHost.isEmpty(); }
    // A style stores it under the normalised key; none removes the key.
    void setBundleMode(std::optional<DictationMode> mode, QStringView bundleID);
    void setHostMode(std::optional<DictationMode> mode, QStringView host);

    // The context's host and each parent domain that still holds a dot, then its bundle
    // identifier: a site's style beats its browser's.
    std::optional<DictationMode> mode(const DictationContext& context) const;
    // The override, else the default style of the context's category.
    DictationMode effectiveMode(const DictationContext& context) const;
    DictationRequest applyingTo(DictationRequest request) const;

    // {"byBundleID": {key: raw style}, "byWebHost": {…}}. Decoding requires both members as
    // objects of the four raw styles, ignores other members and keeps keys as written.
    // Encoding fails only for a key that is not valid UTF-16.
    std::expected<nlohmann::json, CallCodingError> encode() const;
    static std::expected<DictationModeOverrides, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const DictationModeOverrides&) const = default;
};

}  // namespace orbly
