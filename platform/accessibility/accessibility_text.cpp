/*
 * Names accessible roles and keeps the time-out override that applies to one thread's
 * accessibility calls. The override is scoped: constructing the object installs it, destroying it
 * brings back the one before, so scopes have to end in reverse order on the thread that opened
 * them. The role name is worked out in two layers: the client overload reads what the role needs,
 * and the other decides from those values alone, with no calls.
 */
#include "platform/accessibility/accessibility_client.h"

namespace orbly::platform {

namespace {

// Empty means no override, and the client then uses its own time-out. Other threads' calls keep
// theirs.
thread_local std::optional<std::chrono::milliseconds> tCallTimeout;

bool has(std::uint64_t states, int bit) {
    return (states >> bit) & 1u;
}

// A missing key gives a null string, which compares unequal to "searchbox", so callers need no
// separate check.
QString value(const std::map<QString, QString>& attributes, const QString& key) {
    const auto found = attributes.find(key);
    return found == attributes.end() ? QString() : found->second;
}

}  // namespace

AccessibilityCallTimeout::AccessibilityCallTimeout(std::chrono::milliseconds timeout) : previous_(tCallTimeout) {
    tCallTimeout = timeout;
}

AccessibilityCallTimeout::~AccessibilityCallTimeout() {
    tCallTimeout = previous_;
}

std::optional<std::chrono::milliseconds> AccessibilityCallTimeout::current() {
    return tCallTimeout;
}

std::optional<QString> accessibleRoleName(std::uint32_t role, std::uint64_t states,
                                          const std::map<QString, QString>& attributes) {
    switch (role) {
    case kAccessibleRolePasswordText:
        return QStringLiteral("AXSecureTextField");
    case kAccessibleRoleEntry: {
        // Browsers mark a search box on the entry: Gecko and Chromium by "xml-roles", WebKit by
        // "computed-role".
        if (value(attributes, QStringLiteral("xml-roles")) == u"searchbox" ||
            value(attributes, QStringLiteral("computed-role")) == u"searchbox") {
            return QStringLiteral("AXSearchField");
        }
        return QStringLiteral("AXTextField");
    }
    // Single line is tested first and wins if both states are set; with neither, the text has no
    // name.
    case kAccessibleRoleText:
        if (has(states, AccessibleState::singleLine)) {
            return QStringLiteral("AXTextField");
        }
        if (has(states, AccessibleState::multiLine)) {
            return QStringLiteral("AXTextArea");
        }
        return std::nullopt;
    case kAccessibleRoleComboBox:
        return QStringLiteral("AXComboBox");
    case kAccessibleRoleDocumentWeb:
        return QStringLiteral("AXWebArea");
    default:
        return std::nullopt;
    }
}

std::optional<QString> accessibleRoleName(AccessibilityClient& client, const AccessibleElement& element) {
    const auto role = client.role(element);
    if (!role) {
        return std::nullopt;
    }
    // Only the roles whose name depends on them pay for the extra reads.
    std::uint64_t states = 0;
    if (*role == kAccessibleRoleText) {
        // A failed read counts as no states, so the element ends up without a name.
        states = client.states(element).value_or(0);
    }
    std::map<QString, QString> attributes;
    if (*role == kAccessibleRoleEntry) {
        attributes = client.attributes(element);
    }
    return accessibleRoleName(*role, states, attributes);
}

}  // namespace orbly::platform
