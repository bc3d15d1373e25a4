#pragma once

#include "kit/dictation/dictation_app_rules.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace orbly {

class SettingsStore;
namespace platform {
class InstalledApps;
}

// For which kind of target the add sheet is open.
enum class DictationAppRuleKind { app, website };
QString toString(DictationAppRuleKind kind);
std::optional<DictationAppRuleKind> dictationAppRuleKindFromString(QStringView text);

// What the rules list shows of an app rule's application.
struct DictationAppInfo {
    QString name;
    // The desktop file; none when no installed entry carries the identifier.
    std::optional<QString> path;
    // The entry's Icon (a theme name or an absolute path); empty when it names none.
    QString icon;
    bool operator==(const DictationAppInfo&) const = default;
};

// One application the add sheet offers.
struct DictationInstalledApp {
    // As the entry declares it, letter case kept.
    QString bundleID;
    QString name;
    // The desktop file.
    QString path;
    QString icon;
    // The identity of its row.
    QString id() const { return bundleID.toLower(); }
    bool operator==(const DictationInstalledApp&) const = default;
};

// The image of a desktop entry's Icon through the views' "appicon" provider (the settings
// window's engine has it); empty for none.
QString dictationAppIconSource(const QString& icon);

// The names' order: the current locale's collation with numbers by value, ignoring case
// (the C locale collates as English).
QCollator dictationNameCollator();

// The per-app and per-website rules in display order, with the edits of the rows and the
// add sheet; every edit saves the whole list at once. Main thread.
class DictationAppRulesModel : public QObject {
    Q_OBJECT
    // Each row: {id, kind ("app"/"website"), target, title, subtitle (the target under an
    // app's name; empty otherwise), iconSource (empty draws a symbol),
    // mode and category (-1 for Automatic), styleOptions and typeOptions (titles, the
    // Automatic one first, then allDictationModes / allAppCategories)}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rulesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rulesChanged)
public:
    // Loads the rules; an app rule's key counts as an app when an installed entry carries it.
    DictationAppRulesModel(SettingsStore& defaults, platform::InstalledApps& apps, QObject* parent = nullptr);

    const QList<DictationAppRule>& rules() const { return rules_; }
    QVariantList rows() const;
    bool empty() const { return rules_.isEmpty(); }

    // None for a website rule; looked up once per identifier, a missing app too.
    std::optional<DictationAppInfo> info(const DictationAppRule& rule) const;
    // Replaces a rule of the same target where it stands, else appends; then sorts and saves.
    void add(const DictationAppRule& rule, const std::optional<DictationAppInfo>& info);
    // The first rule of the target; nothing when none or the value is already that.
    void setMode(std::optional<DictationMode> mode, const DictationAppRule::Target& target);
    void setCategory(std::optional<AppCategory> category, const DictationAppRule::Target& target);
    // Every rule of the target; saves even when none matched.
    void remove(const DictationAppRule::Target& target);
    // App rules by display name, then website rules by host; both stable.
    QList<DictationAppRule> sorted(const QList<DictationAppRule>& rules) const;

    // The rows' actions, by a row's id ("app:…"/"web:…") and an index into the options
    // (-1: Automatic).
    Q_INVOKABLE void setModeAt(const QString& ruleID, int mode);
    Q_INVOKABLE void setCategoryAt(const QString& ruleID, int category);
    Q_INVOKABLE void removeAt(const QString& ruleID);

    static std::optional<DictationAppRule::Target> targetFromID(const QString& ruleID);

Q_SIGNALS:
    void rulesChanged();

private:
    void save();

    SettingsStore& defaults_;
    platform::InstalledApps& apps_;
    QList<DictationAppRule> rules_;
    // A cache, not state: filled on first lookup and by add().
    mutable QHash<QString, DictationAppInfo> infos_;
};

}  // namespace orbly
