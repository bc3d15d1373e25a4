/*
 * Reads and rewrites the hidden-apps list, which lives as one text value in the settings store,
 * and turns it into rows for the settings form. No parsed copy is kept: a read parses the stored
 * text afresh, and add() or remove() changes such a fresh copy and hands its text to store(). The
 * settings store's change signal, not the edit itself, is what emits rowsChanged, so edits made
 * elsewhere refresh the rows too.
 */
#include "app/settings/hidden_apps_settings_model.h"

#include "app/settings/app_icon_provider.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/app_hide_list.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/observers/app_identity.h"

#include <QVariantMap>

#include <utility>

namespace orbly {

namespace {

AppHideList storedList(const SettingsStore& settings) {
    return AppHideList::fromStoredValue(settings.stringValue(QString(OrblyDefaults::hiddenApps)));
}

}  // namespace

// The settings and the app lookup are held by reference, so both must outlive the model.
HiddenAppsSettingsModel::HiddenAppsSettingsModel(SettingsStore& settings, platform::InstalledApps& apps,
                                                 QString ownBundleID, QObject* parent)
    : QObject(parent), settings_(settings), apps_(apps), ownBundleID_(std::move(ownBundleID)) {
    connect(&settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (keys.contains(QString(OrblyDefaults::hiddenApps))) {
            emit rowsChanged();
        }
    });
}

QString HiddenAppsSettingsModel::withoutAppSuffix(const QString& name) {
    if (name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive)) {
        // Four is the length of ".app": "Notes.APP" has 9 characters, so the first 5, "Notes",
        // stay.
        return name.left(name.size() - 4);
    }
    return name;
}

QVariantList HiddenAppsSettingsModel::rows() const {
    QVariantList rows;
    // Held by name: bundleIDs() refers into the list.
    const AppHideList list = storedList(settings_);
    for (const QString& bundleID : list.bundleIDs()) {
        const auto app = apps_.find(bundleID);
        // The remove label takes this text untrimmed: an app named "Notes.app" is listed as
        // "Notes", but its label ends in "Notes.app".
        const QString given = app ? app->name : bundleID;
        rows.append(QVariantMap{
            {QStringLiteral("bundleID"), bundleID},
            {QStringLiteral("name"), withoutAppSuffix(given)},
            {QStringLiteral("icon"), app ? AppIconProvider::source(app->icon) : QString()},
            {QStringLiteral("installed"), app.has_value()},
            {QStringLiteral("removeLabel"), L10n::string(QStringLiteral("Remove ")) + given},
        });
    }
    return rows;
}

bool HiddenAppsSettingsModel::empty() const {
    return storedList(settings_).bundleIDs().isEmpty();
}

void HiddenAppsSettingsModel::remove(const QString& bundleID) {
    AppHideList list = storedList(settings_);
    list.remove(bundleID);
    store(list.storedValue());
}

QVariantList HiddenAppsSettingsModel::installedApplications() {
    QVariantList entries;
    for (const platform::InstalledApp& app : apps_.applications()) {
        if (app.bundleID == ownBundleID_) {
            continue;
        }
        entries.append(QVariantMap{{QStringLiteral("bundleID"), app.bundleID},
                                   {QStringLiteral("name"), withoutAppSuffix(app.name)},
                                   {QStringLiteral("icon"), AppIconProvider::source(app.icon)}});
    }
    return entries;
}

void HiddenAppsSettingsModel::add(const QStringList& bundleIDs) {
    AppHideList list = storedList(settings_);
    for (const QString& bundleID : bundleIDs) {
        if (bundleID == ownBundleID_) {
            continue;
        }
        list.add(bundleID);
    }
    store(list.storedValue());
}

void HiddenAppsSettingsModel::store(const QString& value) {
    const QString key(OrblyDefaults::hiddenApps);
    // An absent key compares as empty text, and equal text is not written, so an edit that leaves
    // the stored form as it was causes no settings write.
    if (settings_.stringValue(key).value_or(QString()) != value) {
        settings_.setValue(key, value);
    }
}

}  // namespace orbly
