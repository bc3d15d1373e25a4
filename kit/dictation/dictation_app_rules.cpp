/*
 * Turns the stored style and category overrides into one list of rules for an editor, and writes
 * such a list back. load merges entries that share a stored key into one rule and sorts them,
 * upsert changes a copy of the list in memory, and save splits the rules into style maps and a
 * category map again. A changed list reaches the settings only through save, which replaces both
 * values, so it needs the whole list and not just the edited rule. Targets are normalised when a
 * rule is constructed, which lets upsert find a match by plain comparison.
 */
#include "kit/dictation/dictation_app_rules.h"

#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_mode_overrides.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"
#include "kit/foundation/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orbly {

namespace {

using Kind = DictationAppRule::Target::Kind;

QString appValue(QStringView value) { return text::lowercased(text::trimmed(value)); }

// Text that is no valid host is kept in lower case rather than refused, so a stored key such as
// "intranet", which has no dot, still gets a rule.
QString websiteValue(QStringView value) {
    return DictationAppRules::normalizedHost(value).value_or(text::lowercased(value));
}

// Tested per code point, so letters of any script pass. A space, a colon or an underscore does
// not.
bool isHostScalar(char32_t c) {
    return c == U'-' || c == U'.' || text::isLetter(c) || text::isMark(c) || text::isNumber(c);
}

}  // namespace

// Normalising happens here and nowhere later: the fields are public, so code that assigns
// target.value directly must bring it into the same form itself.
DictationAppRule::DictationAppRule(QStringView value, Target::Kind kind, std::optional<DictationMode> mode,
                                   std::optional<AppCategory> category)
    : target{kind, kind == Kind::app ? appValue(value) : websiteValue(value)}, mode(mode), category(category) {}

QString DictationAppRule::id() const {
    return (target.kind == Kind::app ? QStringLiteral("app:") : QStringLiteral("web:")) + target.value;
}

// The empty override map leaves the built-in tables to decide. A website is passed as the page
// with no app, so no app entry can affect its result.
AppCategory DictationAppRule::detectedCategory() const {
    if (target.kind == Kind::app) {
        return DictationAppCategories::category(target.value, std::nullopt, {});
    }
    return DictationAppCategories::category(std::nullopt, target.value, {});
}

// Covers the same fields as operator==, so equal rules hash alike. An absent style or category
// counts as -1.
size_t qHash(const DictationAppRule& rule, size_t seed) {
    return qHashMulti(seed, static_cast<int>(rule.target.kind), rule.target.value,
                      rule.mode ? static_cast<int>(*rule.mode) : -1,
                      rule.category ? static_cast<int>(*rule.category) : -1);
}

namespace DictationAppRules {

const QStringList& bundleIDFirstLabels() {
    static const QStringList labels{
        QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"),  QStringLiteral("io"),
        QStringLiteral("edu"), QStringLiteral("gov"), QStringLiteral("co"),   QStringLiteral("me"),
        QStringLiteral("de"),  QStringLiteral("fr"),  QStringLiteral("uk"),   QStringLiteral("jp"),
        QStringLiteral("cn"),  QStringLiteral("ru"),  QStringLiteral("ch"),   QStringLiteral("nl"),
        QStringLiteral("se"),  QStringLiteral("fi"),  QStringLiteral("no"),   QStringLiteral("it"),
        QStringLiteral("es"),  QStringLiteral("ca"),  QStringLiteral("au"),   QStringLiteral("at"),
        QStringLiteral("be"),  QStringLiteral("dk"),  QStringLiteral("pl"),   QStringLiteral("us"),
        QStringLiteral("eu"),  QStringLiteral("info"), QStringLiteral("pro"), QStringLiteral("desktop"),
    };
    return labels;
}

std::optional<QString> normalizedHost(QStringView input) {
    QString typed = text::trimmed(input);
    // The shared parser refuses a "/" in text without a scheme, so a host typed with a path must
    // be made a URL first.
    if (!typed.contains(u"://") && typed.contains(u'/')) {
        typed.prepend(u"https://");
    }
    std::optional<QString> host = DictationAppCategories::normalizedHost(typed);
    if (!host) {
        return std::nullopt;
    }
    if (host->startsWith(u"www.")) {
        host->remove(0, 4);
    }
    // A host typed without a scheme or path can still carry its port here. This has to come before
    // the character check, which refuses the colon.
    if (const qsizetype colon = host->indexOf(u':'); colon >= 0) {
        host->truncate(colon);
    }
    if (host->isEmpty() || (!host->contains(u'.') && *host != u"localhost") || host->startsWith(u'.') ||
        host->contains(u"..")) {
        return std::nullopt;
    }
    // nextCodePoint moves i forward, past both halves of a surrogate pair, so the loop header has
    // no step of its own.
    for (qsizetype i = 0; i < host->size();) {
        if (!isHostScalar(text::nextCodePoint(*host, i))) {
            return std::nullopt;
        }
    }
    return host;
}

QList<DictationAppRule> load(const SettingsStore& defaults, const std::function<bool(const QString&)>& isKnownApp) {
    const DictationModeOverrides styles = DictationOverrideStore::loadModeOverrides(defaults);
    const QMap<QString, AppCategory> categories = DictationOverrideStore::loadCategoryOverrides(defaults);

    // Entries by the stored key they came from, in the order they were made.
    QList<DictationAppRule> rules;
    // These hold positions, not pointers, because appending may move the rules. Two indexes let
    // the same key exist as an app and as a website.
    QHash<QString, qsizetype> apps;
    QHash<QString, qsizetype> websites;
    // Finds or creates the rule for a key. The returned reference holds only until the next
    // append, so callers assign through it at once.
    const auto entry = [&](QHash<QString, qsizetype>& index, const QString& key, Kind kind) -> DictationAppRule& {
        if (const auto it = index.constFind(key); it != index.constEnd()) {
            return rules[*it];
        }
        // Must run before the append, while size() is still the position the new rule will take.
        index.insert(key, rules.size());
        rules.append(DictationAppRule(key, kind, std::nullopt, std::nullopt));
        return rules.back();
    };
    for (auto it = styles.byBundleID.cbegin(); it != styles.byBundleID.cend(); ++it) {
        entry(apps, it.key(), Kind::app).mode = it.value();
    }
    for (auto it = styles.byWebHost.cbegin(); it != styles.byWebHost.cend(); ++it) {
        entry(websites, it.key(), Kind::website).mode = it.value();
    }
    // Runs after both style loops, because a category key does not say whether it means an app or
    // a website and their entries settle it first. A key with a style in both goes to the app.
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        const QString& key = it.key();
        if (apps.contains(key)) {
            entry(apps, key, Kind::app).category = it.value();
        } else if (websites.contains(key)) {
            entry(websites, key, Kind::website).category = it.value();
        } else {
            const QStringList labels = key.split(u'.', Qt::SkipEmptyParts);
            // "com.example.mail" starts with a listed label and becomes an app. "example.com"
            // starts with "example" and becomes a website, as does a lone "com", which has too few
            // labels.
            const bool looksLikeBundleID = labels.size() >= 2 && bundleIDFirstLabels().contains(labels.front());
            // An empty std::function throws when called, so it is tested first; callers may pass
            // none.
            const bool app = (isKnownApp && isKnownApp(key)) || looksLikeBundleID;
            if (app) {
                entry(apps, key, Kind::app).category = it.value();
            } else {
                entry(websites, key, Kind::website).category = it.value();
            }
        }
    }
    // Different stored keys can normalise to the same value. The stable sort keeps such rules in
    // the order they were made.
    std::stable_sort(rules.begin(), rules.end(), [](const DictationAppRule& a, const DictationAppRule& b) {
        if (a.target.kind != b.target.kind) {
            return a.target.kind == Kind::app;
        }
        return codePointLess(a.target.value, b.target.value);
    });
    return rules;
}

void save(const QList<DictationAppRule>& rules, SettingsStore& defaults) {
    DictationModeOverrides::Map bundles;
    DictationModeOverrides::Map hosts;
    QVariantMap categories;
    for (const DictationAppRule& rule : rules) {
        if (rule.isEmpty()) {
            continue;
        }
        if (rule.target.kind == Kind::website) {
            QString key = text::lowercased(trimmedOfSpacesAndTabs(rule.target.value));
            if (key.startsWith(u"www.")) {
                key.remove(0, 4);
            }
            if (rule.mode) {
                hosts.insert(key, *rule.mode);
            } else {
                // Removing matters when the list holds two rules for one key: if the first sets a
                // style and the second just a category, the style is dropped, so the later rule
                // wins as a whole.
                hosts.remove(key);
            }
        } else {
            const QString key = text::lowercased(rule.target.value);
            if (rule.mode) {
                bundles.insert(key, *rule.mode);
            } else {
                bundles.remove(key);
            }
        }
        if (rule.category) {
            // Apps and websites share this one map without a marker of their kind, which is why
            // load has to work the kind out again.
            categories.insert(rule.target.value, toString(*rule.category));
        } else {
            categories.remove(rule.target.value);
        }
    }
    DictationOverrideStore::saveModeOverrides(DictationModeOverrides(bundles, hosts), defaults);
    if (categories.isEmpty()) {
        defaults.remove(DictationOverrideStore::categoryOverridesKey);
    } else {
        defaults.setValue(DictationOverrideStore::categoryOverridesKey, categories);
    }
}

// Works on its own copy, so the caller must keep the returned list. A match is replaced in place
// and keeps its position. A rule with neither style nor category stays in the list until save
// skips it.
QList<DictationAppRule> upsert(const DictationAppRule& rule, QList<DictationAppRule> rules) {
    const auto it = std::find_if(rules.begin(), rules.end(),
                                 [&](const DictationAppRule& other) { return other.target == rule.target; });
    if (it != rules.end()) {
        *it = rule;
    } else {
        rules.append(rule);
    }
    return rules;
}

}  // namespace DictationAppRules

}  // namespace orbly
