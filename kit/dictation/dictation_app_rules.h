#pragma once

#include "kit/dictation/app_category.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace orbly {

class SettingsStore;

// One user rule for an app or a web site: its writing style and its category, each
// optional (none keeps what the built-in tables give).
struct DictationAppRule {
    struct Target {
        enum class Kind { app, website };
        Kind kind = Kind::app;
        QString value;  // a bundle identifier or a host
        bool operator==(const Target&) const = default;
    };

    Target target;
    std::optional<DictationMode> mode;
    std::optional<AppCategory> category;

    // An app value is lower-cased and trimmed; a website value is normalised as a typed
    // host, or just lower-cased when it is no host. Never fails.
    DictationAppRule(QStringView value, Target::Kind kind, std::optional<DictationMode> mode,
                     std::optional<AppCategory> category);

    // "app:<value>" or "web:<value>".
    QString id() const;
    bool isEmpty() const { return !mode && !category; }
    // The built-in category of the target, without the user's overrides.
    AppCategory detectedCategory() const;
    AppCategory effectiveCategory() const { return category.value_or(detectedCategory()); }
    DictationMode suggestedMode() const { return defaultMode(effectiveCategory()); }
    DictationMode effectiveMode() const { return mode.value_or(suggestedMode()); }

    bool operator==(const DictationAppRule&) const = default;
};

size_t qHash(const DictationAppRule& rule, size_t seed = 0);

// The rules editor's list, read from and written to the two stored override values.
namespace DictationAppRules {

// The first labels that mark a stored key as a bundle identifier ("com", "org", …; 32).
const QStringList& bundleIDFirstLabels();

// A host the user typed: scheme, path, a leading "www." and a port dropped; none unless
// it has a dot (or is "localhost") and only letters, marks, digits, "-" and single dots.
std::optional<QString> normalizedHost(QStringView text);

// App rules, then website rules, each sorted by value in code-point order. A key that
// only has a category is an app when `isKnownApp` knows it or its first label is one of
// `bundleIDFirstLabels`, else a website.
QList<DictationAppRule> load(const SettingsStore& defaults, const std::function<bool(const QString&)>& isKnownApp);
// Replaces both stored values with what the rules say; rules with neither style nor
// category are skipped, and a later rule for the same key wins.
void save(const QList<DictationAppRule>& rules, SettingsStore& defaults);
// Replaces the first rule of the same kind and value, else appends.
QList<DictationAppRule> upsert(const DictationAppRule& rule, QList<DictationAppRule> rules);

}  // namespace DictationAppRules

}  // namespace orbly
