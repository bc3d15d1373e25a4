/*
 * Converts the install record to and from JSON, all or nothing on reading, and turns an edit
 * error's kind into the localised sentence the installer shows.
 */
#include "kit/agents/hook_edit.h"

#include "kit/foundation/json.h"
#include "kit/foundation/l10n.h"

namespace orbly {

nlohmann::json HookInstallRecord::toJson() const {
    nlohmann::json events = nlohmann::json::array();
    for (const QString& event : createdEvents) {
        events.push_back(event.toStdString());
    }
    // Three pairs that each start with a string make nlohmann::json build an object here, not an
    // array of arrays.
    return {{"createdEvents", std::move(events)}, {"createdFile", createdFile}, {"createdHooksKey", createdHooksKey}};
}

std::optional<HookInstallRecord> HookInstallRecord::fromJson(const nlohmann::json& object) {
    const auto file = jsonBool(object, "createdFile");
    const auto hooksKey = jsonBool(object, "createdHooksKey");
    const auto events = jsonArray(object, "createdEvents");
    if (!file || !hooksKey || !events) {
        return std::nullopt;
    }
    HookInstallRecord record{*file, *hooksKey, {}};
    for (const nlohmann::json& event : *events) {
        // Checked first because get<std::string>() throws on another type; one bad element
        // discards the whole record, so no partial list of created events is returned.
        if (!event.is_string()) {
            return std::nullopt;
        }
        record.createdEvents.append(QString::fromStdString(event.get<std::string>()));
    }
    return record;
}

QString AgentHookEditError::description() const {
    switch (kind) {
    case Kind::unexpectedShape:
        return L10n::string(QStringLiteral("settings.json has an unexpected layout. Orbly won't rewrite it."));
    case Kind::invalidJSON:
        return L10n::string(QStringLiteral("settings.json isn't valid JSON. Fix it first; Orbly won't rewrite it."));
    case Kind::codexNotifyInUse:
        return L10n::string(QStringLiteral("Codex already runs another notify program. Orbly won't replace it."));
    case Kind::codexUnreadableLine:
        return L10n::format(QStringLiteral("Line %@ of Codex's config.toml is written in a form Orbly can't edit "
                                           "safely. Orbly won't change the file; set notify by hand."),
                            {place});
    }
    // Reached only if kind holds a value outside the enumeration.
    return {};
}

}  // namespace orbly
