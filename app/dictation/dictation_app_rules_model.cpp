/*
 * Keeps the dictation rules in display order and writes every edit back to the settings. The
 * constructor loads the rules and sorts them, and views then read rows(), which flattens each rule
 * into a map keyed by its id. Edits from a row come back with that id, which targetFromID() turns
 * into a target for the typed setters. An edit changes rules_, emits rulesChanged and then saves,
 * so a slot runs before the new list is stored. Sorting and rows() both take app names from
 * info(), which caches its lookups in infos_.
 */
#include "app/dictation/dictation_app_rules_model.h"

#include "app/dictation/dictation_app_rule_options.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/app_identity.h"

#include <QLocale>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace orbly {

QString toString(DictationAppRuleKind kind) {
    return kind == DictationAppRuleKind::app ? QStringLiteral("app") : QStringLiteral("website");
}

std::optional<DictationAppRuleKind> dictationAppRuleKindFromString(QStringView text) {
    if (text == u"app") {
        return DictationAppRuleKind::app;
    }
    if (text == u"website") {
        return DictationAppRuleKind::website;
    }
    return std::nullopt;
}

QString dictationAppIconSource(const QString& icon) {
    if (icon.isEmpty()) {
        return {};
    }
    // Encoding keeps an absolute path in one piece of the image URL: "/opt/a b.png" becomes
    // "%2Fopt%2Fa%20b.png". The encoded bytes are plain ASCII, so Latin-1 loses nothing.
    return QStringLiteral("image://appicon/") + QString::fromLatin1(QUrl::toPercentEncoding(icon));
}

QCollator dictationNameCollator() {
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    // Digits compare as numbers, so "App 2" sorts before "App 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

DictationAppRulesModel::DictationAppRulesModel(SettingsStore& defaults, platform::InstalledApps& apps, QObject* parent)
    : QObject(parent), defaults_(defaults), apps_(apps) {
    const auto loaded = DictationAppRules::load(
        defaults_, [this](const QString& bundleID) { return apps_.find(bundleID).has_value(); });
    // The sorted order is not written back here; it reaches the settings with the next edit.
    rules_ = sorted(loaded);
}

std::optional<DictationAppInfo> DictationAppRulesModel::info(const DictationAppRule& rule) const {
    if (rule.target.kind != DictationAppRule::Target::Kind::app) {
        return std::nullopt;
    }
    const QString& bundleID = rule.target.value;
    // A hit may also be an entry for a missing app. An app installed after its first lookup
    // therefore keeps showing its identifier until add() supplies its details.
    if (const auto cached = infos_.constFind(bundleID); cached != infos_.constEnd()) {
        return *cached;
    }
    // The fallback for an app that is not installed: the identifier serves as the name, and the
    // absent path makes rows() leave the icon empty.
    DictationAppInfo found{bundleID, std::nullopt, {}};
    if (const auto app = apps_.find(bundleID)) {
        found = DictationAppInfo{platform::InstalledApps::withoutAppSuffix(app->name), app->path, app->icon};
    }
    infos_.insert(bundleID, found);
    return found;
}

QList<DictationAppRule> DictationAppRulesModel::sorted(const QList<DictationAppRule>& rules) const {
    QList<std::pair<QString, DictationAppRule>> apps;
    QList<DictationAppRule> sites;
    for (const DictationAppRule& rule : rules) {
        if (rule.target.kind == DictationAppRule::Target::Kind::app) {
            // info() returns a value for every app rule, so the result is dereferenced without a
            // check. The name is fetched once per rule here rather than at each comparison.
            apps.append({info(rule)->name, rule});
        } else {
            sites.append(rule);
        }
    }
    const QCollator collator = dictationNameCollator();
    // Names that differ only in case, such as "Notes" and "notes", compare equal and keep their
    // incoming order.
    std::stable_sort(apps.begin(), apps.end(),
                     [&collator](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    // Hosts compare by character code, so their order does not change with the user's locale as
    // the app names' order can.
    std::stable_sort(sites.begin(), sites.end(), [](const DictationAppRule& a, const DictationAppRule& b) {
        return QString::compare(a.target.value, b.target.value, Qt::CaseSensitive) < 0;
    });
    QList<DictationAppRule> result;
    for (const auto& [name, rule] : apps) {
        result.append(rule);
    }
    result.append(sites);
    return result;
}

void DictationAppRulesModel::add(const DictationAppRule& rule, const std::optional<DictationAppInfo>& info) {
    if (info) {
        // Must come before sorted(), which reads the name through info(); otherwise the rule would
        // be placed by an older cached name or a fresh lookup.
        infos_.insert(rule.target.value, *info);
    }
    rules_ = sorted(DictationAppRules::upsert(rule, rules_));
    Q_EMIT rulesChanged();
    save();
}

void DictationAppRulesModel::setMode(std::optional<DictationMode> mode, const DictationAppRule::Target& target) {
    const auto it = std::find_if(rules_.begin(), rules_.end(), [&](const DictationAppRule& r) { return r.target == target; });
    if (it == rules_.end() || it->mode == mode) {
        return;
    }
    // Changed in place without sorting again, since the order depends only on the target and the
    // app's name.
    it->mode = mode;
    Q_EMIT rulesChanged();
    save();
}

void DictationAppRulesModel::setCategory(std::optional<AppCategory> category, const DictationAppRule::Target& target) {
    const auto it = std::find_if(rules_.begin(), rules_.end(), [&](const DictationAppRule& r) { return r.target == target; });
    if (it == rules_.end() || it->category == category) {
        return;
    }
    it->category = category;
    Q_EMIT rulesChanged();
    save();
}

void DictationAppRulesModel::remove(const DictationAppRule::Target& target) {
    rules_.removeIf([&](const DictationAppRule& r) { return r.target == target; });
    Q_EMIT rulesChanged();
    save();
}

void DictationAppRulesModel::save() {
    DictationAppRules::save(rules_, defaults_);
}

std::optional<DictationAppRule::Target> DictationAppRulesModel::targetFromID(const QString& ruleID) {
    // The prefix is case-sensitive and four characters long, so "app:org.example.Editor" gives the
    // value "org.example.Editor". A bare "app:" gives an empty value, and an id with neither
    // prefix gives none, which the callers ignore.
    if (ruleID.startsWith(QLatin1String("app:"))) {
        return DictationAppRule::Target{DictationAppRule::Target::Kind::app, ruleID.mid(4)};
    }
    if (ruleID.startsWith(QLatin1String("web:"))) {
        return DictationAppRule::Target{DictationAppRule::Target::Kind::website, ruleID.mid(4)};
    }
    return std::nullopt;
}

void DictationAppRulesModel::setModeAt(const QString& ruleID, int mode) {
    if (const auto target = targetFromID(ruleID)) {
        // An index outside the array, not just -1, selects Automatic. The index counts modes
        // without the Automatic title, so the second entry of styleOptions is mode 0.
        const bool known = mode >= 0 && mode < int(allDictationModes.size());
        setMode(known ? std::optional(allDictationModes[size_t(mode)]) : std::nullopt, *target);
    }
}

void DictationAppRulesModel::setCategoryAt(const QString& ruleID, int category) {
    if (const auto target = targetFromID(ruleID)) {
        // The same mapping as for modes: 0 is the first category, and a negative or too large
        // index clears the category.
        const bool known = category >= 0 && category < int(allAppCategories.size());
        setCategory(known ? std::optional(allAppCategories[size_t(category)]) : std::nullopt, *target);
    }
}

void DictationAppRulesModel::removeAt(const QString& ruleID) {
    if (const auto target = targetFromID(ruleID)) {
        remove(*target);
    }
}

QVariantList DictationAppRulesModel::rows() const {
    QVariantList rows;
    for (const DictationAppRule& rule : rules_) {
        const auto appInfo = info(rule);
        const bool website = rule.target.kind == DictationAppRule::Target::Kind::website;
        // The inverse of setModeAt(): the position in allDictationModes, or -1 when the rule has
        // no mode. A mode missing from that array would give the array's size, which setModeAt()
        // reads as Automatic, so the array has to list every mode a rule can carry.
        const auto modeIndex = rule.mode ? int(std::find(allDictationModes.begin(), allDictationModes.end(), *rule.mode) -
                                               allDictationModes.begin())
                                         : -1;
        const auto categoryIndex =
            rule.category ? int(std::find(allAppCategories.begin(), allAppCategories.end(), *rule.category) -
                                allAppCategories.begin())
                          : -1;
        // The id has to keep the form targetFromID() parses, or the row's actions do nothing.
        // Website rules have no appInfo, so their title is the host and their subtitle is empty.
        rows.append(QVariantMap{
            {QStringLiteral("id"), rule.id()},
            {QStringLiteral("kind"), website ? QStringLiteral("website") : QStringLiteral("app")},
            {QStringLiteral("target"), rule.target.value},
            {QStringLiteral("title"), appInfo ? appInfo->name : rule.target.value},
            {QStringLiteral("subtitle"), appInfo ? rule.target.value : QString()},
            {QStringLiteral("iconSource"), appInfo && appInfo->path ? dictationAppIconSource(appInfo->icon) : QString()},
            {QStringLiteral("mode"), modeIndex},
            {QStringLiteral("category"), categoryIndex},
            {QStringLiteral("styleOptions"), dictationStyleOptions(rule)},
            {QStringLiteral("typeOptions"), dictationTypeOptions(rule)},
        });
    }
    return rows;
}

}  // namespace orbly
